// A Wine prefix of the test run's own, set up once, with a persistent server for the Windows build's runs.
#pragma once

#include <chrono>
#include <string>

#include "command.h"

namespace paramlab::test {

class WinePrefix {
 public:
  // Uses the prefix in `dir` (made absolute), creating and setting it up the first time:
  // `wineboot -i`, the null graphics driver, no crash dialog, then a server restart.
  // Concurrent test processes share the set-up through a lock file beside the directory.
  // The persistent server lingers `linger_seconds` after its last client.
  explicit WinePrefix(std::string dir, std::chrono::seconds setup_timeout = std::chrono::seconds(300),
                      int linger_seconds = 60);

  const std::string& dir() const { return dir_; }
  // win32 or win64: the width of the programs the prefix runs (a 64-bit one runs both).
  const std::string& arch() const { return arch_; }

  // WINEPREFIX, WINEARCH (the prefix's own once made, else PARAMLAB_WINEARCH, else win32),
  // WINEDEBUG=-all, and no display.
  EnvVars env() const;

  // Makes sure the prefix's server runs. When it had to be started, also starts the
  // prefix's own services with no terminal and null handles, so that none of them
  // inherits a test's pseudo-terminal or pipes (they would hold them open).
  void ensure_server() const;

  // Stops the prefix's server and everything running in the prefix.
  void shutdown() const;

  // Empty when wine, wineserver and wineboot are on PATH; else what is missing.
  static std::string unavailable_reason();

 private:
  std::string arch_;
  void set_up() const;

  std::string dir_;
  std::chrono::seconds setup_timeout_;
  int linger_seconds_;
};

// The prefix directory for this test run: $PARAMLAB_WINEPREFIX, else the one the build
// configured (PARAMLAB_WINEPREFIX in CMake, by default build/wineprefix).
std::string wine_prefix_dir();

// Wine's debug channels for every run: $PARAMLAB_WINEDEBUG, else none ("-all").
std::string wine_debug_channels();

// Writes each line of a Wine run's output that reports on the heap (Wine's heap checks,
// scripts/wine-heap-checks) to the test process's standard error, where the check finds it.
void pass_on_heap_reports(const std::string& text);

// One prefix per test process, set up on first use in wine_prefix_dir().
const WinePrefix& shared_wine_prefix();

}  // namespace paramlab::test
