// The README's example of files by name, on both platforms: the file it leaves, what it prints, a failed open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "error_numbers.h"
#include "platforms.h"
#include "pty_session.h"
#include "screen_text.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;
using test::PtySession;

void keeps_the_number(const Platform& p) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("paramlab-e2e-keep-" + p.name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::Command c = p.command("");
  c.argv[0] = p.child_dir + "/child_keep" + (p.wine ? ".exe" : "");
  c.cwd = dir.string();

  test::RunResult r = test::run_redirected(c, InputFrom::bytes("12\r\n"), OutputTo::pipe());
  EXPECT_EQ(r.out, "12\r\n");
  EXPECT_EQ(r.exit_code, 0);
  std::ifstream in(dir / "keep.txt", std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "12\r\nkept\r\n");

  // A directory where the file should be: the rewrite is denied, and the check reports it.
  in.close();
  std::filesystem::remove(dir / "keep.txt");
  std::filesystem::create_directory(dir / "keep.txt");
  r = test::run_redirected(c, InputFrom::bytes("12\r\n"), OutputTo::pipe());
  EXPECT_EQ(r.out.rfind("Runtime error 5 at $", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_code, io_result::access_denied);
  std::filesystem::remove_all(dir);
}

PLATFORM_TEST(Files, ReadmeExampleKeepsTheNumber) { keeps_the_number(p); }

// The console's names and the null device opened by name, the result code of each step: the same
// numbers on every platform, on a terminal and without one. On a terminal CONOUT$ cannot be
// positioned for appending (1), CONIN$ opens for writing but takes no text (101 at the close that
// writes it) and has no size (1); without one neither name opens (6, and 103 for what a file that
// is not open is asked). The null device takes a position and refuses one below 0 (131).
void console_names_and_the_null_device(const Platform& p) {
  const std::string null_device = "null device reset 0, at 5 0, at -1 131";
  PtySession session(p.child("consolefiles"));
  const std::string screen = test::screen_text(session.read_all_until_exit());
  EXPECT_EQ(session.exit_code(), 0);
  for (const char* line : {"CONOUT$ append 1", "CONIN$ rewrite 0, written 101", "CONIN$ reset 0, size 1"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << " in\n" << screen;
  EXPECT_NE(screen.find(null_device), std::string::npos) << screen;

  test::RunResult r = test::run_redirected(p.child("consolefiles"), InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "CONOUT$ append 6\r\nCONIN$ rewrite 6, written 103\r\nCONIN$ reset 6, size 103\r\n" + null_device +
                       "\r\n");
}

PLATFORM_TEST(Files, ConsoleNamesAndTheNullDevice) { console_names_and_the_null_device(p); }

}  // namespace
}  // namespace paramlab::e2e
