// Whole runs of larger side by side in one run: a normal run, a run that ends in a report with line
// information, and the C baseline of the normal run. The counters give each run's cost and the ratios.
// PARAMLAB_BENCH_LARGER_BEFORE may name an earlier build of larger, whose normal run joins them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "timed_run.h"

namespace {

void BM_LargerRuns(benchmark::State& state) {
  const char* before_program = std::getenv("PARAMLAB_BENCH_LARGER_BEFORE");
  double normal = 0, report = 0, baseline = 0, before = 0;
  bool before_first = true;
  for (auto _ : state) {
    baseline += timed_run(PARAMLAB_LARGER_STDIO, "12 7\n\n");
    // The two normal runs take turns at going first: the run after another costs a little more.
    if (before_program && before_first) before += timed_run(before_program, "12 7\n\n");
    normal += timed_run(PARAMLAB_LARGER, "12 7\n\n");
    if (before_program && !before_first) before += timed_run(before_program, "12 7\n\n");
    before_first = !before_first;
    report += timed_run(PARAMLAB_LARGER, "32768 1\n");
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
