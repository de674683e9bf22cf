// The platforms whose programs the end-to-end tests drive, one entry each, and the registration of a suite over every
// platform the build enables.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace paramlab::e2e {

// What a test may need of a platform beyond running its programs. An entry lists what its system,
// processor or emulator cannot do, each with the reason; a test that needs it is skipped there
// with that reason (SKIP_UNLESS_PLATFORM_CAN).
enum class Capability {
  reach_program_memory,     // another process reads and writes the program's memory at its addresses
  trap_float_division,      // a floating-point division by zero faults
  privileged_instruction,   // an instruction only the system may run faults as such
  frame_past_stack_guard,   // a frame larger than the guard below the stack moves past it at once
  withhold_string_storage,  // the system's string storage can be kept from the program
  x86_flags,                // the processor has the direction and alignment-check flags
  signal_masks,             // a thread can block the fault signals, and the C library starts threads
  hardware_stack_overflow,  // a thread whose stack runs out is given the exception (or signal) of it
  unwinder_walk,            // the report's walk of the frames takes the system unwinder's steps
  other_width_build,        // the run has the programs of the same system's build for the other width
  lock_the_heaps,           // a thread can take and keep the lock of every heap of the process
  raise_exception,          // the program raises an exception of its own choosing (RaiseException)
};
struct Lack {
  Capability capability;
  std::string reason;
};

struct Platform {
  std::string
      name;  // the entry's name, and the prefix of its suites: "Linux", "LinuxI386", "Windows", "Windows64", "Aarch64"
  bool wine = false;
  std::string bin_dir{};                    // where larger and stepwise are
  std::string child_dir{};                  // where the child programs of the tests are
  test::EnvVars env{};                      // applied to every run
  std::string program_suffix{};             // added to the programs' names (a copy under a name of its own)
  std::string processor = "x86_64";         // the programs' processor: x86_64, i386 or aarch64
  std::vector<std::string> emulator{};      // what runs them on this machine (qemu-aarch64 and its options)
  std::string tool_prefix{};                // of the binary tools that read their executables (addr2line)
  std::vector<Lack> lacks{};                // what the tests cannot ask of it here
  test::EnvVars string_storage_withheld{};  // the settings that keep the system's string storage from a run
  std::string not_set_up{};                 // why its programs cannot be found, when they cannot

  bool emulated() const { return !emulator.empty(); }
  // The entry's lack of a capability, or nullptr when it has it.
  const Lack* lacking(Capability c) const;

  std::string program_path(const std::string& program) const;
  test::Command command(const std::string& program, std::vector<std::string> args = {}) const;
  // The child program that tests exits and reports, with its case as first argument.
  test::Command child(const std::string& test_case) const;
  // Another child program of the tests, by name.
  test::Command child_program(const std::string& name, std::vector<std::string> args = {}) const;
  // The typed keys of a case with "{ENTER}" and "{EOF}" made this platform's keys.
  std::string keys(const std::string& typed) const;
};

// Skips the running test where the platform lacks the capability, with the entry's reason.
#define SKIP_UNLESS_PLATFORM_CAN(p, capability)                                \
  if (const ::paramlab::e2e::Lack* lack_of_platform = (p).lacking(capability)) \
  GTEST_SKIP() << (p).name << ": " << lack_of_platform->reason

// The platforms this build drives, in order: PARAMLAB_E2E_PLATFORMS, the names of their entries
// separated by commas. A name without an entry ends the test program at start, saying so.
const std::vector<const Platform*>& enabled_platforms();

// The native build's programs (the build that compiled these tests): the entry of the tests that
// only the native build runs, which stay suites of its own (Linux<Name>).
const Platform& linux_platform();

// Registers body as the test <P><suite>.<name> for every enabled platform P; the body fails at once
// where P's programs are not set up (a hosted build sets them for its run of these tests).
// The instantiation, when there is one, comes before the platform's name ("Cases/").
bool register_platform_test(const std::string& suite, const std::string& name, const char* file, int line,
                            std::function<void(const Platform&)> body, const std::string& instantiation = "");

// Registers run for each case of a table as Cases/<P><suite>.<name>/<case name> for every enabled
// platform P.
template <class Case>
bool register_platform_cases(const std::string& suite, const std::string& name, const char* file, int line,
                             const std::vector<Case>& cases, void (*run)(const Platform&, const Case&)) {
  for (const Case& c : cases)
    register_platform_test(
        suite, name + "/" + c.name, file, line, [c, run](const Platform& p) { run(p, c); }, "Cases/");
  return true;
}

// PLATFORM_TEST(Suite, Name) { ... p ... }: a test declared once, run on every enabled platform
// as <P>Suite.Name with p its platform.
#define PLATFORM_TEST(suite, name)                                                                                   \
  void platform_test_##suite##_##name(const ::paramlab::e2e::Platform& p);                                           \
  [[maybe_unused]] const bool platform_test_##suite##_##name##_registered = ::paramlab::e2e::register_platform_test( \
      #suite, #name, __FILE__, __LINE__, platform_test_##suite##_##name);                                            \
  void platform_test_##suite##_##name(const ::paramlab::e2e::Platform& p)

// PLATFORM_CASES(Suite, Name, cases, run): the table's cases on every enabled platform, as
// Cases/<P>Suite.Name/<case name>, each by run(p, case).
#define PLATFORM_CASES(suite, name, cases, run)                                                                        \
  [[maybe_unused]] const bool platform_cases_##suite##_##name##_registered = ::paramlab::e2e::register_platform_cases( \
      #suite, #name, __FILE__, __LINE__, cases, run)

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
