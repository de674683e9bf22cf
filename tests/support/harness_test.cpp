// Self-tests of the end-to-end harness, with standard tools as the children.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.h"

namespace paramlab::test {
namespace {

// Each case starts a standard tool or a short shell script through the harness and compares what
// was observed with what the script must do. Terminal sessions alternate between waiting for the
// child to read and typing the next line, while redirected runs go from start to exit in one call.
// The trace-parser and screen cases feed literal text and start no child. Cases share no state
// except the Wine prefix, and the Wine cases are skipped when Wine is unavailable.
Command sh(std::string script) { return Command{.argv = {"/bin/sh", "-c", std::move(script)}}; }

// The process id in the name keeps test processes that run at the same time apart. Nothing is
// created here; the test that uses the path writes and removes the file.
std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("paramlab-harness-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// A file that cannot be opened gives an empty string, so compare with non-empty text to prove that
// the file exists.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(PtySession, TypedLineIsEchoedAndReadBack) {
  PtySession s(sh("read x; printf '<%s>\\n' \"$x\""));
  EXPECT_EQ(s.wait_reading_stdin(), "");
  s.type("hello");
  s.enter();
  // The first line is the terminal's echo of the typing, the second the script's own output; the
  // terminal turns each \n into \r\n.
  EXPECT_EQ(s.read_all_until_exit(), "hello\r\n<hello>\r\n");
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(s.output(), "hello\r\n<hello>\r\n");
}

TEST(PtySession, EachWaitReturnsWhatCameBeforeTheNextRead) {
  PtySession s(sh("printf 'a\\n'; read x; printf 'b:%s\\n' \"$x\"; read y; printf 'c:%s\\n' \"$y\""));
  EXPECT_EQ(s.wait_reading_stdin(), "a\r\n");
  s.type("1\r");
  // The result starts after the previous wait, so "a" is not repeated: it holds the echo of "1"
  // and then the script's answer.
  EXPECT_EQ(s.wait_reading_stdin(), "1\r\nb:1\r\n");
  s.type("2");
  s.enter();
  EXPECT_EQ(s.read_all_until_exit(), "2\r\nc:2\r\n");
}

TEST(PtySession, CtrlDAtLineStartEndsInput) {
  PtySession s(Command{.argv = {"/bin/cat"}});
  s.wait_reading_stdin();
  s.type("xy\r");
  EXPECT_EQ(s.wait_reading_stdin(), "xy\r\nxy\r\n");
  // At the start of a line Ctrl-D makes the pending read return zero bytes, which cat takes as end
  // of file. After typed characters it would only hand over the partial line.
  s.ctrl_d();
  EXPECT_EQ(s.read_all_until_exit(), "");
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_FALSE(s.exited_by_signal());
}

TEST(PtySession, CtrlZReachesTheProgramAsAByte) {
  PtySession s(sh("read x; printf '%s' \"$x\" | od -An -tx1"));
  s.wait_reading_stdin();
  s.type("a");
  s.ctrl_z();
  s.enter();
  const std::string out = s.read_all_until_exit();
  // od prints 61 for "a" and 1a for Ctrl-Z, so the key arrived as data and did not suspend the
  // child. A search is used because the terminal's echo precedes the dump.
  EXPECT_NE(out.find("61 1a"), std::string::npos) << printable(out);
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(PtySession, StandardHandlesAreAnEightyColumnTerminal) {
  PtySession s(sh("test -t 0 && test -t 1 && test -t 2 && stty size"));
  EXPECT_EQ(s.read_all_until_exit(), "24 80\r\n");
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(PtySession, EnvironmentAndDirectoryReachTheChild) {
  // The shell's ${HOME-unset} gives "unset" only when the variable does not exist; an empty HOME
  // would leave the middle field blank. This tells removal from setting to an empty value.
  PtySession s(Command{.argv = {"/bin/sh", "-c", "printf '%s|%s|%s\\n' \"$PARAMLAB_X\" \"${HOME-unset}\" \"$PWD\""},
                       .env = {{"PARAMLAB_X", "42"}, {"HOME", std::nullopt}},
                       .cwd = "/tmp"});
  EXPECT_EQ(s.read_all_until_exit(), "42|unset|/tmp\r\n");
}

TEST(PtySession, ExitCodesAndSignals) {
  PtySession three(sh("exit 3"));
  EXPECT_EQ(three.exit_code(), 3);
  EXPECT_FALSE(three.exited_by_signal());

  // The shell signals itself, so no exit status exists and the code is built from the signal: 128
  // + 15 = 143 for SIGTERM.
  PtySession killed(sh("kill -TERM $$"));
  const ExitStatus st = killed.wait_exit();
  EXPECT_TRUE(st.signaled);
  EXPECT_EQ(st.signal, SIGTERM);
  EXPECT_EQ(st.code, 128 + SIGTERM);
}

TEST(PtySession, WaitsFailInsteadOfHanging) {
  // sleep neither reads, prints nor ends within 200 ms, so both waits can finish only by their
  // time-out.
  PtySession s(Command{.argv = {"/bin/sleep", "30"}, .timeout = std::chrono::milliseconds(200)});
  EXPECT_THROW(s.wait_exit(), HarnessFailure);
  EXPECT_THROW(s.wait_for_text("never"), HarnessFailure);

  PtySession quits(sh("exit 0"));
  EXPECT_THROW(quits.wait_reading_stdin(), HarnessFailure);  // ends instead of reading
}

TEST(PtySession, MissingProgramFailsAtStart) {
  EXPECT_THROW(PtySession(Command{.argv = {"paramlab-no-such-program"}}), HarnessFailure);
  // /bin/true exists, so here only the change of directory can fail, and it must surface from the
  // constructor just like a missing program.
  EXPECT_THROW(PtySession(Command{.argv = {"/bin/true"}, .cwd = "/paramlab/no/such/dir"}), HarnessFailure);
}

TEST(PtySession, WaitForTextSeesTheScreen) {
  // The carriage return goes back to column one, where X and Y replace a and b while c stays. The
  // raw bytes never contain "XYc", so the match must be made on the rendered screen.
  PtySession s(sh("printf 'abc\\rX\\033[1mY\\033[m\\n'; read x"));
  EXPECT_EQ(s.wait_for_text("XYc"), "XYc");
  s.enter();
  EXPECT_EQ(s.exit_code(), 0);
}

TEST(WriteTrace, EachWriteIsRecordedWithItsExactBytes) {
  PtySession s(sh("printf '3 4 5\\r\\n'; printf '5 14 5\\n'; /bin/echo child"), {.trace_writes = true});
  EXPECT_EQ(s.exit_code(), 0);
  const auto calls = s.writes();
  ASSERT_EQ(calls.size(), 2u);  // /bin/echo is another process: not the program's
  EXPECT_EQ(calls[0].fd, 1);
  EXPECT_EQ(calls[0].bytes, "3 4 5\r\n");
  // Five characters plus \r and \n make 7 bytes. The trace sees them before the terminal adds its
  // own \r, which is why the session output further down has \r\r\n for the same line.
  EXPECT_EQ(calls[0].result, 7);
  EXPECT_EQ(calls[1].fd, 1);
  EXPECT_EQ(calls[1].bytes, "5 14 5\n");
  EXPECT_EQ(s.output(), "3 4 5\r\r\n5 14 5\r\nchild\r\n");
}

TEST(WriteTrace, TracedProgramCanStillBeWaitedFor) {
  PtySession s(sh("read x; printf '%s!\\n' \"$x\""), {.trace_writes = true});
  s.wait_reading_stdin();
  s.type("hi\r");
  EXPECT_EQ(s.read_all_until_exit(), "hi\r\nhi!\r\n");
  // The echo of "hi" comes from the terminal and not from a write of the program, so descriptor 1
  // has one call only.
  const auto out = writes_to(s.writes(), 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].bytes, "hi!\n");
}

TEST(WriteTrace, ParsesSplitCallsThreadsAndFailures) {
  // Thread 101 comes from a clone3 with CLONE_THREAD and counts as the program, and its split
  // write is joined by thread id. Process 102 comes from a clone without that flag, so its "c" is
  // dropped. That leaves three calls: "a\n", "b" and the failed write to descriptor 5.
  const std::string log =
      "100 execve(\"\\x2f\\x78\", [\"\\x2f\\x78\"], 0x7ffd /* 3 vars */) = 0\n"
      "100 write(1, \"\\x61\\x0a\", 2) = 2\n"
      "100 clone3({flags=CLONE_VM|CLONE_THREAD|CLONE_SIGHAND, child_tid=0x7f}, 88 <unfinished ...>\n"
      "101 write(1, \"\\x62\", 1 <unfinished ...>\n"
      "100 <... clone3 resumed>) = 101\n"
      "101 <... write resumed>) = 1\n"
      "100 clone(child_stack=NULL, flags=CLONE_CHILD_SETTID|SIGCHLD, child_tidptr=0x7f) = 102\n"
      "102 write(1, \"\\x63\", 1) = 1\n"
      "100 write(5, \"\\x64\", 1) = -1 EBADF (Bad file descriptor)\n"
      "100 +++ exited with 0 +++\n";
  const auto calls = parse_write_trace(log);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].bytes, "a\n");
  EXPECT_EQ(calls[1].tid, 101);
  EXPECT_EQ(calls[1].bytes, "b");
  EXPECT_EQ(calls[1].result, 1);
  EXPECT_EQ(calls[2].fd, 5);
  EXPECT_EQ(calls[2].result, -1);
  EXPECT_EQ(calls[2].error, "EBADF");
}

TEST(RunRedirected, BytesThroughPipes) {
  const auto r = run_redirected({"/bin/sh", "-c", "cat; printf e >&2; exit 4"}, InputFrom::bytes("12 7\n"),
                                OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "12 7\n");
  EXPECT_EQ(r.err, "e");
}

TEST(RunRedirected, LargeInputDoesNotDeadlock) {
  // One mebibyte is more than a pipe holds by default. Feeding all of it before reading any output
  // would leave cat blocked on its full output and the harness blocked on cat's full input.
  const std::string big(1 << 20, 'x');
  const auto r = run_redirected({"/bin/cat"}, InputFrom::bytes(big), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, big);
}

TEST(RunRedirected, FilesInAndOut) {
  const std::string in = temp_path("in"), out = temp_path("out");
  std::ofstream(in) << "from a file\n";
  const auto r = run_redirected({"/bin/cat"}, InputFrom::file(in), OutputTo::file(out));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(slurp(out), "from a file\n");
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

TEST(RunRedirected, DevFullFailsTheWrite) {
  // Writes to /dev/full fail with ENOSPC. Standard error is not redirected there, so echo's
  // message can still be captured.
  const auto r = run_redirected({"/bin/echo", "hi"}, InputFrom::dev_null(), OutputTo::dev_full());
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << printable(r.err);
}

TEST(RunRedirected, ClosedAndNullInput) {
  // With descriptor 0 closed cat gets EBADF and exits with 1, whereas /dev/null is a valid input
  // that ends at once and gives success.
  const auto closed = run_redirected({"/bin/cat"}, InputFrom::closed(), OutputTo::pipe());
  EXPECT_EQ(closed.exit_code, 1);
  EXPECT_NE(closed.err.find("Bad file descriptor"), std::string::npos) << printable(closed.err);

  const auto null = run_redirected({"/bin/cat"}, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(null.exit_code, 0);
  EXPECT_EQ(null.out, "");
}

TEST(RunRedirected, NoTerminalAnywhere) {
  // The shell groups || and && from the left, so a terminal on any of the three handles leads to
  // exit 9. Otherwise opening /dev/tty must fail, since the run's new session has no controlling
  // terminal.
  const auto r = run_redirected({"/bin/sh", "-c", "test -t 0 || test -t 1 || test -t 2 && exit 9; exec 3</dev/tty"},
                                InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.exit_code, 9);
  EXPECT_NE(r.err.find("/dev/tty"), std::string::npos) << printable(r.err);
}

// A process the program leaves behind in its session, holding its standard output and error:
// one of its own keeps the run going until it ends; one of Wine's own system processes (the
// desktop a Wine program's exit starts, which lives as long as the prefix's programs) does not,
// and the run ends with the program, with all it wrote.
TEST(RunRedirected, EndsWithTheProgramAndNotWithWinesDesktop) {
  // Needs bash, whose exec -a sets argv[0] to the given name. The sleep runs in the background
  // with the shell's output handles, and the shell itself ends right after its echo.
  const auto left_behind = [](const char* name, int seconds, int timeout) {
    return Command{.argv = {"/bin/bash", "-c",
                            std::string("(exec -a '") + name + "' sleep " + std::to_string(seconds) + ") & echo done"},
                   .timeout = std::chrono::seconds(timeout)};
  };
  const auto started = std::chrono::steady_clock::now();
  const auto r = run_redirected(left_behind("C:\\windows\\system32\\explorer.exe", 15, 20));
  // The sleeper lives 15 seconds, so finishing in under 10 proves that the run did not wait for
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "done\n");
  // The same process under another name belongs to the run, which ends when it does.
  EXPECT_EQ(run_redirected(left_behind("helper", 1, 20)).out, "done\n");
  // An ordinary leftover keeps the run open, so 60 seconds of sleep run into the 3 second
  // time-out.
  EXPECT_THROW(run_redirected(left_behind("helper", 60, 3)), HarnessFailure);
}

TEST(RunRedirected, EnvironmentAndTimeout) {
  const auto r = run_redirected({"/bin/sh", "-c", "printf %s \"$PARAMLAB_Y\""}, InputFrom::dev_null(), OutputTo::pipe(),
                                {{"PARAMLAB_Y", "yes"}});
  EXPECT_EQ(r.out, "yes");
  EXPECT_THROW(run_redirected(Command{.argv = {"/bin/sleep", "30"}, .timeout = std::chrono::milliseconds(200)}),
               HarnessFailure);
}

TEST(ScreenText, LineEndsOverwritesAndBackspace) {
  EXPECT_EQ(screen_text("one\r\ntwo\r\n"), "one\ntwo");
  EXPECT_EQ(screen_text("abcdef\rXY"), "XYcdef");
  // Backspace only moves the cursor left; it is the Z that replaces b.
  EXPECT_EQ(screen_text("ab\bZ"), "aZ");
  // The tab goes to the next multiple of eight columns, so seven blanks follow the a.
  EXPECT_EQ(screen_text("a\tb"), "a       b");
  EXPECT_EQ(screen_text("trailing   \r\n\r\n\r\n"), "trailing");
}

TEST(ScreenText, CursorMovesAndErasure) {
  EXPECT_EQ(screen_text("hello\x1b[1;2HE"), "hEllo");
  // Cursor up keeps the column: after "def" it is the fourth, so X lands behind "abc".
  EXPECT_EQ(screen_text("abc\r\ndef\x1b[AX"), "abcX\ndef");
  EXPECT_EQ(screen_text("abcdef\x1b[3D\x1b[K"), "abc");
  // Column 4 is the d, and erasing to the start of the line includes the cursor's own cell, so
  // four blanks remain before "ef".
  EXPECT_EQ(screen_text("abcdef\x1b[4G\x1b[1K"), "    ef");
  EXPECT_EQ(screen_text("one\r\ntwo\x1b[2J\x1b[Hnew"), "new");
  EXPECT_EQ(screen_text("abcdef\x1b[1;2H\x1b[2X"), "a  def");
  EXPECT_EQ(screen_text("ab\x1b[5Cc"), "ab     c");
}

TEST(ScreenText, StylesModesAndTitlesAreDropped) {
  EXPECT_EQ(screen_text("\x1b[?25l\x1b[1;31mred\x1b[0m\x1b[?25h"), "red");
  // A title sequence may end with BEL or with ESC and a backslash; both forms occur here.
  EXPECT_EQ(screen_text("\x1b]0;title\x07x\x1b]2;t\x1b\\y"), "xy");
  EXPECT_EQ(screen_text("\x1b(Bok\x1b=\x1b>"), "ok");
  EXPECT_EQ(screen_text("\xc4\x85\xc5\xbe \xe2\x82\xac"), "\xc4\x85\xc5\xbe \xe2\x82\xac");
}

TEST(ScreenText, WrapsAtTheWidthAndAddressesTheVisibleRows) {
  EXPECT_EQ(screen_text(std::string(80, 'a')), std::string(80, 'a'));  // no wrap before the next glyph
  EXPECT_EQ(screen_text(std::string(80, 'a') + "\r\nb"), std::string(80, 'a') + "\nb");
  EXPECT_EQ(screen_text(std::string(81, 'a')), std::string(80, 'a') + "\na");
  std::string scrolled;
  for (int i = 0; i < 30; ++i) scrolled += "line" + std::to_string(i) + "\r\n";
  // Thirty lines and a final line end put the cursor on a 31st row. With 24 rows visible the top
  // one is index 31 - 24 = 7, so cursor row 1 addresses "line7". The empty last row is not
  // returned, hence 30 lines.
  const auto lines = screen_lines(scrolled + "\x1b[1;1HTOP", 80, 24);
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines[0], "line0");
  EXPECT_EQ(lines[7], "TOPe7");  // row 1 of the 24 visible ones
}

TEST(Wine, ConsoleProgramOnATerminal) {
  if (const auto why = WinePrefix::unavailable_reason(); !why.empty()) GTEST_SKIP() << why;
  const WinePrefix& prefix = shared_wine_prefix();
  PtySession s(Command{.argv = {"cmd.exe", "/c", "set /p X=? & echo [%X%] & exit 5"},
                       .wine = &prefix,
                       .timeout = std::chrono::seconds(60)});
  s.wait_for_text("?");
  s.type("hi");
  s.ctrl_z();
  s.enter();
  EXPECT_EQ(s.exit_code(), 5);
  // Only the start of the value is checked, which leaves open how the Ctrl-Z after it is shown.
  EXPECT_NE(s.screen().find("[hi"), std::string::npos) << s.screen();
}

TEST(Wine, RedirectedRunKeepsTheExitCode) {
  if (const auto why = WinePrefix::unavailable_reason(); !why.empty()) GTEST_SKIP() << why;
  const auto r = run_redirected(Command{.argv = {"cmd.exe", "/c", "echo piped& exit 300"},
                                        .wine = &shared_wine_prefix(),
                                        .timeout = std::chrono::seconds(60)});
  // A Unix exit status keeps the low eight bits, so 300 arrives as 44.
  EXPECT_EQ(r.exit_code, 300 % 256);
  EXPECT_EQ(r.out, "piped\r\n");
}

}  // namespace
}  // namespace paramlab::test
