// Where the wide functions come from, on each platform: the NT family, a Unicode layer library of the tests, the
// fallbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "error_numbers.h"
#include "platforms.h"

namespace paramlab::e2e {
namespace {

// The order matters: run_selection builds the expected output by walking this list, so it must be
// the order in which the child prints its lines.
const char* const names[] = {
    "GetStringTypeExW",     "CharLowerBuffW",       "CharUpperBuffW",     "CharLowerW",         "CharUpperW",
    "MultiByteToWideChar",  "WideCharToMultiByte",  "GetStartupInfoW",    "GetCommandLineW",    "GetModuleFileNameW",
    "GetModuleHandleW",     "DeleteFileW",          "MoveFileW",          "CreateDirectoryW",   "RemoveDirectoryW",
    "SetCurrentDirectoryW", "GetCurrentDirectoryW", "GetFileAttributesW", "SetFileAttributesW", "CreateFileW",
    "WriteConsoleW",        "ReadConsoleW",         "ReadConsoleOutputW",
};

struct SelectionCase {
  std::string name;
  bool win98;
  std::string library;  // the test library's variant; empty: none
  int exit_code;
  std::string origin;  // of every variable not in the exceptions; empty: the program shows nothing
  std::map<std::string, std::string> exceptions;
};

// Exceptions name the variables whose origin differs from the case's general one. A library
// without ReadConsoleOutputW still gives exit code 0 and leaves that variable empty, while one
// without GetFileAttributesW ends the program with no_wide_functions and no listing.
const std::vector<SelectionCase>& selection_cases() {
  static const std::vector<SelectionCase> cases = {
      {"NtFamily", false, "", 0, "system", {{"GetCommandLineW", "empty"}}},
      {"CompleteLibrary", true, "every", 0, "library", {{"GetCommandLineW", "empty"}}},
      {"LibraryLackingARequiredName", true, "lacking_GetFileAttributesW", run_error::no_wide_functions, "", {}},
      {"LibraryLackingOnlyReadConsoleOutputW",
       true,
       "lacking_ReadConsoleOutputW",
       0,
       "library",
       {{"GetCommandLineW", "empty"}, {"ReadConsoleOutputW", "empty"}}},
      {"NoLibrary",
       true,
       "",
       0,
       "fallback",
       {{"MultiByteToWideChar", "system"}, {"WideCharToMultiByte", "system"}, {"ReadConsoleOutputW", "empty"}}},
  };
  return cases;
}

// The child as the case wants it: under Wine a copy named after the case, with the version setting
// and the library beside it; on Linux the layer's version and a registered library.
test::Command selection_command(const Platform& p, const SelectionCase& c) {
  // The empty name is only a placeholder, as argv[0] is replaced on both roads below; the
  // environment and whatever else the platform put into the command stay.
  test::Command cmd = p.command("");
  std::string child = p.child_dir + "/child_selection" + (p.wine ? ".exe" : "");
  if (!p.wine) {
    cmd.argv[0] = child;
    if (c.win98) cmd.env.push_back({"PARAMLAB_LAYER_VERSION", "win98"});
    // The first 8 characters, "lacking_", are cut off, so "lacking_ReadConsoleOutputW" becomes
    // "lacking:ReadConsoleOutputW". A library name other than "every" must therefore begin with
    // that prefix.
    if (!c.library.empty())
      cmd.env.push_back({"PARAMLAB_TEST_UNICOWS", c.library == "every" ? "every" : "lacking:" + c.library.substr(8)});
    return cmd;
  }
  namespace fs = std::filesystem;
  const std::string dir = p.child_dir + "/selection_" + c.name;
  // The version setting goes by executable name, so a name for each case keeps win98 from reaching
  // NtFamily, which runs as sel_NtFamily.exe.
  const std::string exe = "sel_" + c.name + ".exe";
  fs::create_directories(dir);
  fs::copy_file(child, dir + "/" + exe, fs::copy_options::overwrite_existing);
  // The directory may remain from an earlier run. A library left there would be found by a case
  // that wants none, and the copy below, which does not overwrite, would throw. Removing a file
  // that is not there is no error.
  fs::remove(dir + "/unicows.dll");
  if (!c.library.empty()) fs::copy_file(p.child_dir + "/unicows_" + c.library + "/unicows.dll", dir + "/unicows.dll");
  if (c.win98) set_wine_version_win98(exe);
  cmd.argv[0] = dir + "/" + exe;
  // For Wine an empty value disables the library, and "n" allows only the native one, here the
  // copy beside the executable.
  cmd.env.push_back({"WINEDLLOVERRIDES", c.library.empty() ? "unicows=" : "unicows=n"});
  return cmd;
}

void run_selection(const Platform& p, const SelectionCase& c) {
  // Standard output and standard error go to separate pipes, because the listing and the release
  // message are checked on their own.
  test::RunResult r = test::run_redirected(selection_command(p, c), test::InputFrom::dev_null(), test::OutputTo::pipe(),
                                           test::OutputTo::pipe());
  EXPECT_EQ(r.exit_code, c.exit_code) << test::printable(r.out + r.err);
  std::string expected;
  // An empty origin leaves the expected text empty, without even the closing library line. The
  // release message on standard error is still due in that case, since a library was loaded.
  if (!c.origin.empty()) {
    for (const char* name : names) {
      auto special = c.exceptions.find(name);
      // In the NoLibrary case MultiByteToWideChar is found among the exceptions and gives
      // "MultiByteToWideChar system", while CharLowerW is not and gives "CharLowerW fallback".
      const std::string origin = special != c.exceptions.end() ? special->second : c.origin;
      expected += std::string(name) + " " + origin + "\r\n";
    }
    expected += c.library.empty() ? "no library\r\n" : "library loaded\r\n";
  }
  // Compared as plain text and in full, so a missing, additional or reordered line fails the case.
  EXPECT_EQ(r.out, expected);
  // Released by the exit path, before the process ends, whenever it was loaded.
  EXPECT_EQ(r.err, c.library.empty() ? "" : "unicows released\n");
}

PLATFORM_CASES(Selection, Run, selection_cases(), run_selection);

}  // namespace
}  // namespace paramlab::e2e
