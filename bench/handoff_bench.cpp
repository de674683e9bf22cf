// What the exit-time hand-off adds to a run when nobody listens: its two broadcasts, with and without a directory of listeners.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console_handoff.h"

namespace paramlab {
namespace {

// A runtime directory of the benchmark's own: empty, or with an empty directory of listeners.
std::string runtime_dir(bool with_windows) {
  char name[] = "/tmp/paramlab-bench-XXXXXX";
  std::string dir = mkdtemp(name);
  if (with_windows) {
    mkdir((dir + "/paramlab").c_str(), 0700);
    mkdir((dir + "/paramlab/windows").c_str(), 0700);
  }
  return dir;
}

void BM_HandoffWithoutListenerDirectory(benchmark::State& state) {
  setenv("XDG_RUNTIME_DIR", runtime_dir(false).c_str(), 1);
  for (auto _ : state) KORAOUTPUT();
}
BENCHMARK(BM_HandoffWithoutListenerDirectory);

void BM_HandoffWithEmptyListenerDirectory(benchmark::State& state) {
  setenv("XDG_RUNTIME_DIR", runtime_dir(true).c_str(), 1);
  for (auto _ : state) KORAOUTPUT();
}
BENCHMARK(BM_HandoffWithEmptyListenerDirectory);

}  // namespace
}  // namespace paramlab
