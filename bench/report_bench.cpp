// Whole runs of larger side by side in one run: a normal run, a run that ends in a report with line
// information, and the C baseline of the normal run. The counters give each run's cost and the ratios.
// PARAMLAB_BENCH_LARGER_BEFORE may name an earlier build of larger, whose normal run joins them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace {

// Runs the program with `input` on its standard input and its output discarded; the seconds it took.
double run(const char* program, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (spawned == 0 && write(in[1], input.data(), input.size()) < 0) spawned = -1;
  close(in[1]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  return spawned == 0 ? std::chrono::duration<double>(end - start).count() : -1;
}

void BM_LargerRuns(benchmark::State& state) {
  const char* before_program = std::getenv("PARAMLAB_BENCH_LARGER_BEFORE");
  double normal = 0, report = 0, baseline = 0, before = 0;
  bool before_first = true;
  for (auto _ : state) {
    baseline += run(PARAMLAB_LARGER_STDIO, "12 7\n\n");
    // The two normal runs take turns at going first: the run after another costs a little more.
    if (before_program && before_first) before += run(before_program, "12 7\n\n");
    normal += run(PARAMLAB_LARGER, "12 7\n\n");
    if (before_program && !before_first) before += run(before_program, "12 7\n\n");
    before_first = !before_first;
    report += run(PARAMLAB_LARGER, "32768 1\n");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["stdio_ms"] = 1e3 * baseline / n;
  state.counters["normal_ms"] = 1e3 * normal / n;
  state.counters["report_ms"] = 1e3 * report / n;
  state.counters["report_extra_ms"] = 1e3 * (report - normal) / n;
  state.counters["normal_over_stdio"] = normal / baseline;
  state.counters["report_over_normal"] = report / normal;
  if (before_program) {
    state.counters["before_ms"] = 1e3 * before / n;
    state.counters["normal_over_before"] = normal / before;
  }
}
BENCHMARK(BM_LargerRuns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
