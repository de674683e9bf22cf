// Where the programs under test are and how to start them: natively on Linux, under Wine for Windows,
// under qemu-aarch64 for Linux on 64-bit ARM.
#pragma once

#include <string>

#include "harness.h"

namespace paramlab::e2e {

struct Platform {
  std::string name;  // "Linux", "Windows" or "Aarch64"
  bool wine = false;
  std::string bin_dir;                  // where larger and stepwise are
  std::string child_dir;                // where the child programs of the tests are
  test::EnvVars env{};                  // applied to every run
  std::string program_suffix{};         // added to the programs' names (a copy under a name of its own)
  std::string processor = "x86_64";     // the programs' processor: x86_64, i386 or aarch64
  std::vector<std::string> emulator{};  // what runs them on this machine (qemu-aarch64 and its options)
  std::string tool_prefix{};            // of the binary tools that read their executables (addr2line)

  bool emulated() const { return !emulator.empty(); }

  std::string program_path(const std::string& program) const;
  test::Command command(const std::string& program, std::vector<std::string> args = {}) const;
  // The child program that tests exits and reports, with its case as first argument.
  test::Command child(const std::string& test_case) const;
  // Another child program of the tests, by name.
  test::Command child_program(const std::string& name, std::vector<std::string> args = {}) const;
  // The typed keys of a case with "{ENTER}" and "{EOF}" made this platform's keys.
  std::string keys(const std::string& typed) const;
};

// The native build's programs (the build that compiled these tests).
const Platform& linux_platform();
// The Windows build's programs, from $PARAMLAB_WINDOWS_BIN and $PARAMLAB_WINDOWS_CHILD_BIN (the
// Windows build sets them for its run of these tests); fails the test when they are not set.
const Platform& windows_platform();
// The 64-bit ARM build's programs under qemu-aarch64, from $PARAMLAB_AARCH64_BIN,
// $PARAMLAB_AARCH64_CHILD_BIN and $PARAMLAB_AARCH64_EMULATOR (the emulator's command line, words
// split at blanks), which that build sets for its run of these tests; fails the test when unset.
const Platform& aarch64_platform();

// The platform's programs on the older, non-Unicode family without a Unicode layer library: on
// Linux through the layer's PARAMLAB_LAYER_VERSION, under Wine as copies named NAME98.exe in the
// children's win98 directory, with that name's version setting at win98 and the library disabled.
const Platform& non_unicode_platform(const Platform& p);

// Presents win98 to executables named `exe_name` in the prefix Wine runs the tests in.
void set_wine_version_win98(const std::string& exe_name);

// A file in the temporary directory that is removed when the test ends.
class TempFile {
 public:
  explicit TempFile(const std::string& name, const std::string& content = "");
  ~TempFile();
  const std::string& path() const { return path_; }
  std::string read() const;

 private:
  std::string path_;
};

}  // namespace paramlab::e2e
