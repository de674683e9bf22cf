// Where the programs under test are and how to start them: natively on Linux, under Wine for Windows.
#include "platforms.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace paramlab::e2e {

std::string Platform::program_path(const std::string& program) const {
  return bin_dir + "/" + program + (wine ? ".exe" : "");
}

test::Command Platform::command(const std::string& program, std::vector<std::string> args) const {
  test::Command c;
  c.argv = {program_path(program)};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  if (wine) {
    c.wine = &test::shared_wine_prefix();
    c.timeout = std::chrono::seconds(90);
  }
  return c;
}

test::Command Platform::child(const std::string& test_case) const {
  test::Command c = command("", {test_case});
  c.argv[0] = child_dir + "/child_exits" + (wine ? ".exe" : "");
  return c;
}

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
    return Platform{"Windows", true, bin ? bin : "", children ? children : ""};
  }();
  if (p.bin_dir.empty() || p.child_dir.empty())
    ADD_FAILURE() << "PARAMLAB_WINDOWS_BIN or PARAMLAB_WINDOWS_CHILD_BIN is not set: the Windows build runs these cases";
  return p;
}

TempFile::TempFile(const std::string& name, const std::string& content)
    : path_((std::filesystem::temp_directory_path() /
             ("paramlab-e2e-" + std::to_string(getpid()) + "-" + name)).string()) {
  std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() { std::filesystem::remove(path_); }

std::string TempFile::read() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace paramlab::e2e
