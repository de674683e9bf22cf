// What the exit-time hand-off adds to a run when nobody listens: its two broadcasts, with and without a directory of
// listeners, beside whole runs of stepwise, and runs past a directory of stale sockets.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "system/console_handoff.h"
#include "timed_run.h"

namespace paramlab {
namespace {

// A runtime directory of the benchmark's own, empty or with an empty directory of listeners, made
// the process's XDG_RUNTIME_DIR (so no listener of the user hears it) and removed afterwards.
class RuntimeDir {
 public:
  // stale: sockets left in the directory of listeners (handles 1 to stale) that nobody listens on.
  explicit RuntimeDir(bool with_windows, unsigned stale = 0) {
    char name[] = "/tmp/paramlab-bench-XXXXXX";
    if (mkdtemp(name)) path_ = name;
    if (with_windows) {
      mkdir((path_ + "/paramlab").c_str(), 0700);
      mkdir((path_ + "/paramlab/windows").c_str(), 0700);
    }
    for (unsigned handle = 1; handle <= stale; ++handle) {
      int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s/paramlab/windows/%u", path_.c_str(), handle);
      bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
      close(s);
    }
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeDir() {
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

 private:
  std::string path_;
};

void BM_HandoffWithoutListenerDirectory(benchmark::State& state) {
  RuntimeDir dir(false);
  for (auto _ : state) KORAOUTPUT();
}
BENCHMARK(BM_HandoffWithoutListenerDirectory);

void BM_HandoffWithEmptyListenerDirectory(benchmark::State& state) {
  RuntimeDir dir(true);
  for (auto _ : state) KORAOUTPUT();
}
BENCHMARK(BM_HandoffWithEmptyListenerDirectory);

// Whole runs of stepwise, each of which ends in the hand-off, side by side with the hand-off alone
// in the same directory: handoff_share is the part of a run it takes.
void BM_StepwiseRunsAndTheirHandoff(benchmark::State& state) {
  RuntimeDir dir(true);
  double runs = 0, handoffs = 0;
  for (auto _ : state) {
    runs += timed_run(PARAMLAB_STEPWISE, "\n");  // Enter on its standard input
    auto start = std::chrono::steady_clock::now();
    KORAOUTPUT();
    handoffs += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = 1e3 * runs / n;
  state.counters["handoff_ms"] = 1e3 * handoffs / n;
  state.counters["handoff_share"] = handoffs / runs;
}
BENCHMARK(BM_StepwiseRunsAndTheirHandoff)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Whole runs of stepwise with 10 000 sockets that killed listeners left in the directory: each
// exit tries every one of them for each of its two queries.
void BM_StepwiseRunPastStaleSockets(benchmark::State& state) {
  RuntimeDir dir(true, 10000);
  double runs = 0;
  for (auto _ : state) runs += timed_run(PARAMLAB_STEPWISE, "\n");
  state.counters["run_ms"] = 1e3 * runs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StepwiseRunPastStaleSockets)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace paramlab
