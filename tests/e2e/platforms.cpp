// Where the programs under test are and how to start them: natively on Linux, under Wine for Windows.
#include "platforms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace paramlab::e2e {

// Maps each tested platform to the paths, environment and launcher its programs need, and turns a
// program name into a command ready to run. The Linux paths are fixed at compile time, while the
// Windows and ARM ones come from environment variables read at the first call. Each platform is
// built once and handed out by const reference; a variant is made by copying one and changing the
// copy, so the original stays as it was. Temporary files for the tests are kept here too.
std::string Platform::program_path(const std::string& program) const {
  return bin_dir + "/" + program + program_suffix + (wine ? ".exe" : "");
}

test::Command Platform::command(const std::string& program, std::vector<std::string> args) const {
  test::Command c;
  c.argv = {program_path(program)};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = env;
  c.emulator = emulator;
  if (emulated()) c.timeout = std::chrono::seconds(90);
  if (wine) {
    c.wine = &test::shared_wine_prefix();
    c.timeout = std::chrono::seconds(90);
  }
  return c;
}

test::Command Platform::child(const std::string& test_case) const { return child_program("child_exits", {test_case}); }

// Borrows the environment, launcher and timeout from command(), then replaces the path it made
// from the empty name. Children lie in child_dir and never get program_suffix.
test::Command Platform::child_program(const std::string& name, std::vector<std::string> args) const {
  test::Command c = command("", std::move(args));
  c.argv[0] = child_dir + "/" + name + (wine ? ".exe" : "");
  return c;
}

// Translates {ENTER} and {EOF} and copies all else byte by byte, an unknown {NAME} included.
// "12{ENTER}" becomes "12\r"; {EOF} is Ctrl-Z with a carriage return under Wine, but Ctrl-D alone
// on a Linux terminal.
std::string Platform::keys(const std::string& typed) const {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    if (typed.compare(i, 7, "{ENTER}") == 0) {
      out += "\r";
      i += 7;
    } else if (typed.compare(i, 5, "{EOF}") == 0) {
      out += wine ? "\x1a\r" : "\x04";
      i += 5;
    } else {
      out += typed[i++];
    }
  }
  return out;
}

const Platform& linux_platform() {
  static const Platform p{"Linux", false, PARAMLAB_LINUX_BIN, PARAMLAB_CHILD_BIN};
  return p;
}

const Platform& windows_platform() {
  static const Platform p = [] {
    const char* bin = std::getenv("PARAMLAB_WINDOWS_BIN");
    const char* children = std::getenv("PARAMLAB_WINDOWS_CHILD_BIN");
    Platform q{"Windows", true, bin ? bin : "", children ? children : ""};
    q.processor = "i386";
    q.tool_prefix = "i686-w64-mingw32-";
    return q;
  }();
  // Outside the initialiser, so every test that asks for the platform fails, not just the first.
  if (p.bin_dir.empty() || p.child_dir.empty())
    ADD_FAILURE()
        << "PARAMLAB_WINDOWS_BIN or PARAMLAB_WINDOWS_CHILD_BIN is not set: the Windows build runs these cases";
  return p;
}

const Platform& aarch64_platform() {
  static const Platform p = [] {
    const char* bin = std::getenv("PARAMLAB_AARCH64_BIN");
    const char* children = std::getenv("PARAMLAB_AARCH64_CHILD_BIN");
    Platform q{"Aarch64", false, bin ? bin : "", children ? children : ""};
    q.processor = "aarch64";
    q.tool_prefix = "aarch64-linux-gnu-";
    std::istringstream words(std::getenv("PARAMLAB_AARCH64_EMULATOR") ? std::getenv("PARAMLAB_AARCH64_EMULATOR") : "");
    // Splits at white space, so a launcher may bring its own options but no path with a space in
    // it.
    for (std::string word; words >> word;) q.emulator.push_back(word);
    return q;
  }();
  if (p.bin_dir.empty() || p.child_dir.empty() || p.emulator.empty())
    ADD_FAILURE() << "PARAMLAB_AARCH64_BIN, PARAMLAB_AARCH64_CHILD_BIN or PARAMLAB_AARCH64_EMULATOR is not set: "
                     "the 64-bit ARM build runs these cases";
  return p;
}

void set_wine_version_win98(const std::string& exe_name) {
  test::Command c;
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
    auto [at, fresh] = made.try_emplace(p.name, p);
    // Only a fresh copy gets the variable; later calls would otherwise add it again. Map nodes
    // don't move, so references returned earlier stay valid.
    if (fresh) at->second.env.push_back({"PARAMLAB_LAYER_VERSION", "win98"});
    return at->second;
  }
  static const Platform windows = [&] {
    Platform q = p;
    q.bin_dir = p.child_dir + "/win98";
    q.program_suffix = "98";
    q.env.push_back({"WINEDLLOVERRIDES", "unicows="});
    std::filesystem::create_directories(q.bin_dir);
    for (const char* program : {"larger", "stepwise"}) {
      std::filesystem::copy_file(p.program_path(program), q.program_path(program),
                                 std::filesystem::copy_options::overwrite_existing);
      // Wine keys these settings by file name, so this must match the copy's name, such as
      // larger98.exe; larger.exe keeps its own version.
      set_wine_version_win98(std::string(program) + "98.exe");
    }
    return q;
  }();
  return windows;
}

// The process id keeps test processes running at once apart, but two objects of the same name in
// one process share a file. It exists from here on, even when the content is empty.
TempFile::TempFile(const std::string& name, const std::string& content)
    : path_((std::filesystem::temp_directory_path() / ("paramlab-e2e-" + std::to_string(getpid()) + "-" + name))
                .string()) {
  std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() { std::filesystem::remove(path_); }

// Binary mode keeps CR LF as written. A file that can't be opened reads as empty.
std::string TempFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace paramlab::e2e
