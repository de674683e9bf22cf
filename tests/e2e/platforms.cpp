// The platforms the end-to-end tests know, how their programs are started, and the registration of a suite over those
// the build enables.
#include "platforms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace paramlab::e2e {

// The suffix goes before the extension, so with program_suffix "98" under Wine, "larger" becomes
// bin_dir/larger98.exe.
std::string Platform::program_path(const std::string& program) const {
  return bin_dir + "/" + program + program_suffix + (wine ? ".exe" : "");
}

// Builds a command that a test may still change before running it, as a tracing test does when it
// puts words in front of argv. The platform's env and emulator are copied in, so such changes stay
// with that one command.
test::Command Platform::command(const std::string& program, std::vector<std::string> args) const {
  test::Command c;
  c.argv = {program_path(program)};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = env;
  c.emulator = emulator;
  // Starting an emulator or Wine takes far longer than a native start, so both get 90 seconds; a
  // native run keeps the default of test::Command.
  if (emulated()) c.timeout = std::chrono::seconds(90);
  if (wine) {
    // Every Wine run shares this one prefix, which is why a registry setting made by
    // set_wine_version_win98 holds for the commands built here.
    c.wine = &test::shared_wine_prefix();
    c.timeout = std::chrono::seconds(90);
  }
  return c;
}

test::Command Platform::child(const std::string& test_case) const { return child_program("child_exits", {test_case}); }

test::Command Platform::child_program(const std::string& name, std::vector<std::string> args) const {
  // The empty name only reserves argv[0], so that args start at argv[1]; the next line puts the
  // real path there. That path comes from child_dir without program_suffix, so child programs keep
  // their own names even on a platform whose main programs are renamed copies.
  test::Command c = command("", std::move(args));
  c.argv[0] = child_dir + "/" + name + (wine ? ".exe" : "");
  return c;
}

// Scans from left to right, replacing the two markers and copying any other character, a lone
// brace included. "12{ENTER}{EOF}" becomes "12", CR, Ctrl-D on Linux and "12", CR, Ctrl-Z, CR
// under Wine.
std::string Platform::keys(const std::string& typed) const {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    // compare cuts the range off at the end of the string, so a marker that is only begun there is
    // copied as plain text and nothing is read past the end.
    if (typed.compare(i, 7, "{ENTER}") == 0) {
      out += "\r";
      i += 7;
    } else if (typed.compare(i, 5, "{EOF}") == 0) {
      // A Linux terminal acts on Ctrl-D at once, while a Windows console hands over a line only at
      // Enter, so Ctrl-Z needs the CR after it.
      out += wine ? "\x1a\r" : "\x04";
      i += 5;
    } else {
      out += typed[i++];
    }
  }
  return out;
}

namespace {

// Every platform the tests know: its programs' processor, how they run here, and what the tests
// cannot ask of it. A platform is one entry here; its suites are registered from the suites'
// single declarations.
struct Entry {
  // Holds only what is fixed about the platform; resolved() copies it and fills in the directories
  // and the emulator.
  Platform described;
  bool native = false;    // the build that compiled these tests: its programs are where it built them
  bool emulated = false;  // its programs run under an emulator that its build names
};

constexpr const char* frame_records_walk =
    "the report's walk reads the stack's own frame records and calls nothing that could take a lock";
constexpr const char* one_width = "no build of this system for another width hands over to these programs";
constexpr const char* no_heap_lock =
    "the layer's heap is the C library's allocator, which has no lock to take from outside: the "
    "faults inside it (LinuxFault.InsideTheAllocator) hold its lock";
constexpr const char* no_raised_exceptions =
    "the layer raises no exception a program chooses: its exceptions are the processor's faults";
constexpr const char* no_withheld_storage =
    "the layer's string storage is part of the program: nothing can keep it from the program";

// The table is a function-local static because suites register from initializers in other source
// files, whose order is not fixed: the first caller builds it, whoever that is.
const std::vector<Entry>& known_entries() {
  static const std::vector<Entry> entries = {
      {{.name = "Linux",
        .lacks = {{Capability::withhold_string_storage, no_withheld_storage},
                  {Capability::unwinder_walk, frame_records_walk},
                  {Capability::other_width_build, one_width},
                  {Capability::lock_the_heaps, no_heap_lock},
                  {Capability::raise_exception, no_raised_exceptions}}},
       true},
      {{.name = "Windows",
        .wine = true,
        .processor = "i386",
        .tool_prefix = "i686-w64-mingw32-",
        .lacks = {{Capability::frame_past_stack_guard,
                   "Windows probes each page of a large frame in order: no frame moves past the guard"},
                  {Capability::signal_masks, "a Windows thread cannot keep its exceptions from being raised"},
                  {Capability::unwinder_walk, frame_records_walk},
                  {Capability::other_width_build,
                   "the 64-bit build runs after this one and tests both pairings across the widths"}},
        .string_storage_withheld = {{"WINEDLLOVERRIDES", "oleaut32=d"}}}},
      {{.name = "Windows64",
        .wine = true,
        .tool_prefix = "x86_64-w64-mingw32-",
        .lacks = {{Capability::frame_past_stack_guard,
                   "Windows probes each page of a large frame in order: no frame moves past the guard"},
                  {Capability::signal_masks, "a Windows thread cannot keep its exceptions from being raised"},
                  {Capability::hardware_stack_overflow,
                   "Wine 8 runs out of the last page of a 64-bit thread's stack while it dispatches the "
                   "overflow, and ends the process with exit code 0 and nothing written (a plain C program "
                   "does the same); the runtime's own stack check is tested instead"}},
        .string_storage_withheld = {{"WINEDLLOVERRIDES", "oleaut32=d"}}}},
      {{.name = "LinuxI386",
        .processor = "i386",
        .lacks = {{Capability::withhold_string_storage, no_withheld_storage},
                  {Capability::unwinder_walk, frame_records_walk},
                  {Capability::lock_the_heaps, no_heap_lock},
                  {Capability::raise_exception, no_raised_exceptions}}}},
      {{.name = "Aarch64",
        .processor = "aarch64",
        .tool_prefix = "aarch64-linux-gnu-",
        .lacks = {{Capability::reach_program_memory,
                   "a program under the emulator gives the listener the emulated program's addresses, not "
                   "the host process's"},
                  {Capability::trap_float_division,
                   "the architecture makes floating-point traps optional and the emulator has none"},
                  {Capability::privileged_instruction,
                   "an instruction only the system may run is an undefined one on this processor: the "
                   "illegal-instruction case"},
                  {Capability::x86_flags, "the processor has no direction or alignment-check flag"},
                  {Capability::withhold_string_storage, no_withheld_storage},
                  {Capability::unwinder_walk, frame_records_walk},
                  {Capability::other_width_build, one_width},
                  {Capability::lock_the_heaps, no_heap_lock},
                  {Capability::raise_exception, no_raised_exceptions}}},
       false,
       true},
  };
  return entries;
}

// An unset variable and one set to nothing both come back empty, so resolved() reports either as
// missing.
std::string environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

// The entry's platform as this run finds it: a hosted one's programs from the environment that
// its build's run of these tests sets, PARAMLAB_<NAME>_BIN, PARAMLAB_<NAME>_CHILD_BIN and, for an
// emulated one, PARAMLAB_<NAME>_EMULATOR (the emulator's command line, words split at blanks).
Platform resolved(const Entry& e) {
  Platform p = e.described;
  // The native directories are compiled in, so this branch reads no environment and leaves
  // not_set_up empty.
  if (e.native) {
    p.bin_dir = PARAMLAB_LINUX_BIN;
    p.child_dir = PARAMLAB_CHILD_BIN;
    return p;
  }
  std::string upper = p.name;
  // The cast keeps a negative char from reaching toupper, which is undefined for it. "LinuxI386"
  // gives the prefix PARAMLAB_LINUXI386.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string prefix = "PARAMLAB_" + upper;
  p.bin_dir = environment(prefix + "_BIN");
  p.child_dir = environment(prefix + "_CHILD_BIN");
  std::vector<std::string> missing;
  if (p.bin_dir.empty()) missing.push_back(prefix + "_BIN");
  if (p.child_dir.empty()) missing.push_back(prefix + "_CHILD_BIN");
  if (e.emulated) {
    std::istringstream words(environment(prefix + "_EMULATOR"));
    // There is no quoting: each blank ends a word, so a path with a blank in it would arrive as
    // two arguments.
    for (std::string word; words >> word;) p.emulator.push_back(word);
    if (p.emulator.empty()) missing.push_back(prefix + "_EMULATOR");
  }
  // Missing variables are not fatal here. They are gathered into one message, such as "not set:
  // PARAMLAB_WINDOWS_BIN PARAMLAB_WINDOWS_CHILD_BIN: the Windows build runs these cases", and each
  // test of the platform then fails with it when it runs.
  if (!missing.empty()) {
    p.not_set_up = "not set:";
    for (const std::string& m : missing) p.not_set_up += " " + m;
    p.not_set_up += ": the " + p.name + " build runs these cases";
  }
  return p;
}

#ifndef PARAMLAB_E2E_PLATFORMS
// The platform file of the build says which platforms its e2e_tests drives (tests/e2e/CMakeLists.txt).
#error "PARAMLAB_E2E_PLATFORMS is not defined: the build names the platforms these tests drive"
#endif

// One test body on one platform.
class PlatformTest : public ::testing::Test {
 public:
  PlatformTest(const Platform& p, const std::function<void(const Platform&)>& body) : p_(p), body_(body) {}
  void TestBody() override {
    // This fails instead of skipping, so a run without its programs cannot pass unnoticed, and it
    // returns before the body could start a program from an empty directory.
    if (!p_.not_set_up.empty()) {
      ADD_FAILURE() << p_.not_set_up;
      return;
    }
    body_(p_);
  }

 private:
  // Only a reference: the platform must outlive the test. Those passed by register_platform_test
  // live in the static storage of enabled_platforms().
  const Platform& p_;
  std::function<void(const Platform&)> body_;
};

}  // namespace

// The result points into lacks, so it is valid only while this Platform lives and its list is
// unchanged.
const Lack* Platform::lacking(Capability c) const {
  for (const Lack& lack : lacks)
    if (lack.capability == c) return &lack;
  return nullptr;
}

const std::vector<const Platform*>& enabled_platforms() {
  static const std::vector<const Platform*> enabled = [] {
    // Static although it is local to the lambda, because the returned pointers point at its
    // elements.
    static std::vector<Platform> made;
    std::vector<std::string> names;
    std::istringstream list(PARAMLAB_E2E_PLATFORMS);
    // Names are taken exactly as written between the commas: "Linux, Windows" would look for "
    // Windows", find no entry and abort.
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    made.reserve(names.size());
    for (const std::string& name : names) {
      const Entry* entry = nullptr;
      for (const Entry& e : known_entries())
        if (e.described.name == name) entry = &e;
      if (!entry) {
        // Registration calls this before main, when no test is running that could record a
        // failure, so the message goes to stderr and the process ends.
        std::fprintf(
            stderr,
            "e2e_tests: the build enables the platform \"%s\", which tests/e2e/platforms.cpp has no entry for\n",
            name.c_str());
        std::abort();
      }
      made.push_back(resolved(*entry));
    }
    // Pointers are taken only once made is complete, since an element added later could move the
    // others.
    std::vector<const Platform*> pointers;
    for (const Platform& p : made) pointers.push_back(&p);
    return pointers;
  }();
  return enabled;
}

// A separate copy from the one in enabled_platforms(), so it is there even when
// PARAMLAB_E2E_PLATFORMS does not name the native entry.
const Platform& linux_platform() {
  static const Platform p = [] {
    for (const Entry& e : known_entries())
      if (e.native) return resolved(e);
    std::abort();
  }();
  return p;
}

bool register_platform_test(const std::string& suite, const std::string& name, const char* file, int line,
                            std::function<void(const Platform&)> body, const std::string& instantiation) {
  // GoogleTest calls the factory later, when the test runs, so the lambda keeps its own copy of
  // body and a pointer to the long-lived platform. Registration must come before RUN_ALL_TESTS,
  // which the macros ensure by calling this from namespace-scope initializers; the returned true
  // is there to give them a value.
  for (const Platform* p : enabled_platforms()) {
    // For example "Cases/" + "Windows64" + "Numbers" gives the suite Cases/Windows64Numbers.
    const std::string suite_name = instantiation + p->name + suite;
    ::testing::RegisterTest(suite_name.c_str(), name.c_str(), nullptr, nullptr, file, line,
                            [p, body]() -> ::testing::Test* { return new PlatformTest(*p, body); });
  }
  return true;
}

void set_wine_version_win98(const std::string& exe_name) {
  test::Command c;
  // Wine looks the setting up by the executable's file name alone, without its directory. /f
  // overwrites an existing value without asking, which matters because standard input is /dev/null
  // and could not answer.
  c.argv = {"reg", "add", "HKCU\\Software\\Wine\\AppDefaults\\" + exe_name, "/v", "Version", "/d", "win98", "/f"};
  c.wine = &test::shared_wine_prefix();
  c.timeout = std::chrono::seconds(90);
  test::RunResult r = test::run_redirected(c, test::InputFrom::dev_null(), test::OutputTo::pipe());
  if (r.exit_code != 0) ADD_FAILURE() << "reg add for " << exe_name << ": " << test::printable(r.out + r.err);
}

const Platform& non_unicode_platform(const Platform& p) {
  if (!p.wine) {
    // One for each Linux platform, the native one and the emulated one.
    static std::map<std::string, Platform> made;
    // try_emplace copies p only on the first call for its name, and fresh keeps the variable from
    // being added again on later calls. References into a std::map stay valid as it grows, so
    // callers may keep the result.
    auto [at, fresh] = made.try_emplace(p.name, p);
    if (fresh) at->second.env.push_back({"PARAMLAB_LAYER_VERSION", "win98"});
    return at->second;
  }
  // Made once per process, at the first call with a Wine platform, so the files are copied and the
  // registry is written a single time.
  static const Platform windows = [&] {
    Platform q = p;
    // The directory and suffix must be set before the loop, because q.program_path builds the
    // target of each copy from them: bin_dir/larger.exe goes to child_dir/win98/larger98.exe.
    q.bin_dir = p.child_dir + "/win98";
    q.program_suffix = "98";
    q.env.push_back({"WINEDLLOVERRIDES", "unicows="});
    std::filesystem::create_directories(q.bin_dir);
    for (const char* program : {"larger", "stepwise"}) {
      // Overwriting replaces copies left by an earlier run, so the tests drive the programs as
      // they are built now.
      std::filesystem::copy_file(p.program_path(program), q.program_path(program),
                                 std::filesystem::copy_options::overwrite_existing);
      // This name must match what program_path makes of q.program_suffix; if the two differ, the
      // copy runs without the win98 setting.
      set_wine_version_win98(std::string(program) + "98.exe");
    }
    return q;
  }();
  return windows;
}

// The process id keeps test programs that run at the same time apart. Within one process the name
// alone tells files apart, so two live objects must not share one.
TempFile::TempFile(const std::string& name, const std::string& content)
    : path_((std::filesystem::temp_directory_path() / ("paramlab-e2e-" + std::to_string(getpid()) + "-" + name))
                .string()) {
  // The unnamed stream closes at the end of this statement, so the content is on disk before a
  // program opens the file. Binary mode keeps CR LF as given, and the file is created even when
  // content is empty.
  std::ofstream(path_, std::ios::binary) << content;
}

// Removing a file that is already gone is no error.
TempFile::~TempFile() { std::filesystem::remove(path_); }

// Opens the file afresh on each call, so it sees what a program has written since construction. A
// file that is empty or cannot be opened gives an empty string.
std::string TempFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace paramlab::e2e
