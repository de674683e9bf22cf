// Whether the tests run under an emulator of their processor, and skipping what it cannot give.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

// The name of the emulator the tests run under ($PARAMLAB_EMULATOR, which the 64-bit ARM build's
// tests get from the build's emulator command), or nullptr when they run natively.
inline const char* test_emulator() {
  const char* name = std::getenv("PARAMLAB_EMULATOR");
  return name && *name ? name : nullptr;
}

// Skips the test under an emulator, saying why; natively it runs.
#define SKIP_UNDER_EMULATOR(why)                                                                                   \
  do {                                                                                                             \
    if (const char* emulator_name = test_emulator()) GTEST_SKIP() << "not under " << emulator_name << ": " << why; \
  } while (0)
