// Hostile input and hostile outputs, end to end on Linux: random bytes, huge lines, NUL bytes,
// invalid UTF-8, a million numbers, input cut inside a token, a million lines out, a full device,
// a pipe nobody reads, and a console read interrupted by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "error_numbers.h"
#include "platforms.h"

extern char** environ;

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

const Platform& p = linux_platform();

std::string larger() { return p.program_path("larger"); }

// larger's one line for the larger of x and y: right-aligned in four columns.
std::string result_line(int value) {
  std::string digits = std::to_string(value);
  return "Didesnis: " + std::string(digits.size() < 4 ? 4 - digits.size() : 0, ' ') + digits + "\r\n";
}

// Random bytes never crash or hang larger: it ends with 0 and one well-formed line, with the
// error of a bad number (106) or of a range check (201), or with an I/O error number.
TEST(LinuxHostile, RandomBytesIntoLarger) {
  std::mt19937 random(20261222);
  const std::regex line(R"(Didesnis: [ -]*-?\d+\r\n)");
  int ends[256] = {};
  for (int run = 0; run < 300; ++run) {
    // A third of the runs are any bytes, a third the characters numbers are made of, a third
    // streams of tokens that are mostly numbers, so that the runs reach every check.
    std::string input;
    if (run % 3 == 2) {
      const char* blanks[] = {" ", "\t", "\r\n", "\n", "  ", "\x1a"};
      for (int k = random() % 8; k >= 0; --k) {
        const int kind = random() % 4;
        const long n = static_cast<long>(random() % 140000) - 70000;
        input += kind == 0   ? std::to_string(n)
                 : kind == 1 ? "$" + std::to_string(random() % 100000)
                 : kind == 2 ? std::to_string(n % 300)
                             : "1e" + std::to_string(n % 9);
        input += blanks[random() % (random() % 16 ? 5 : 6)];
      }
    } else {
      input.assign(random() % 2048, '\0');
      const std::string_view alphabet = "0123456789 \t\r\n-+$%&xXabcdefABCDEF\x1a";
      for (char& c : input) c = run % 3 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
    }
    test::RunResult r = test::run_redirected({larger()}, InputFrom::bytes(input), OutputTo::pipe());
    ASSERT_FALSE(r.status.signaled) << "run " << run << ": signal " << r.status.signal;
    const int code = r.exit_code;
    ends[code & 255] += 1;
    if (code == 0) {
      EXPECT_TRUE(std::regex_match(r.out, line)) << "run " << run << ": " << r.out;
    } else {
      EXPECT_TRUE(code == io_result::invalid_numeric_format || code == run_error::range_check)
          << "run " << run << ": exit code " << code << "\n"
          << r.out << r.err;
      EXPECT_EQ(r.out.rfind("Runtime error " + std::to_string(code) + " at $", 0), 0u) << r.out;
    }
  }
  std::cout << "random inputs: " << ends[0] << " ended 0, " << ends[106] << " with 106, " << ends[201] << " with 201\n";
  EXPECT_GT(ends[0], 0);
  EXPECT_GT(ends[106], 0);
  EXPECT_GT(ends[201], 0);
}

struct Case {
  std::string name;
  std::string input;
  std::string out;
  int exit_code;
};

TEST(LinuxHostile, LargerInputTable) {
  const std::string mib(1 << 20, ' ');
  std::string million;
  for (int i = 1; i <= 1'000'000; ++i) million += std::to_string(i % 30000) + " ";
  million += "\n\n";  // one line: larger reads two numbers and skips the rest
  const Case cases[] = {
      {"a 1 MiB line of blanks before the numbers", mib + "12 7\n\n", result_line(12), 0},
      {"a 1 MiB line after the numbers is skipped", "12 7 " + std::string(1 << 20, 'x') + "\n\n", result_line(12), 0},
      {"a 1 MiB token", std::string(1 << 20, '7') + "\n\n", "", io_result::invalid_numeric_format},
      {"NUL bytes are blanks", std::string("\0\0 12\0 7\n\0\n", 11), result_line(12), 0},
      {"invalid UTF-8 as a token", "\xff\xfe 7\n\n", "", io_result::invalid_numeric_format},
      {"invalid UTF-8 after the numbers", "3 9 \xc3\x28\xed\xa0\n\n", result_line(9), 0},
      {"a million numbers", million, result_line(2), 0},
      {"the input ends inside the first token", "12", result_line(12), 0},
      {"the input ends inside the second token", "-5 3", result_line(3), 0},
      {"the input ends inside a prefix", "4 $", "", io_result::invalid_numeric_format},
      {"the input ends after a sign", "-", "", io_result::invalid_numeric_format},
      {"Ctrl+Z ends the input",
       "5\x1a"
       "7\n\n",
       result_line(5), 0},
  };
  for (const Case& c : cases) {
    test::RunResult r = test::run_redirected({larger()}, InputFrom::bytes(c.input), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << c.name;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.out << r.err;
    if (c.exit_code == 0) EXPECT_EQ(r.out, c.out) << c.name;
    else EXPECT_EQ(r.out.rfind("Runtime error " + std::to_string(c.exit_code) + " at $", 0), 0u) << c.name << r.out;
  }
}

// A million lines, through a pipe and into a file, arrive byte for byte.
TEST(LinuxHostile, AMillionLinesOut) {
  std::string expected;
  for (int i = 1; i <= 1'000'000; ++i) expected += std::to_string(i) + "\r\n";
  const test::Command lines{.argv = {p.child_dir + "/child_lines"}};
  test::RunResult piped = test::run_redirected(lines, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(piped.exit_code, 0);
  EXPECT_TRUE(piped.out == expected) << "through a pipe: " << piped.out.size() << " bytes of " << expected.size();
  TempFile file("million.out");
  test::RunResult filed = test::run_redirected(lines, InputFrom::dev_null(), OutputTo::file(file.path()));
  EXPECT_EQ(filed.exit_code, 0);
  EXPECT_TRUE(file.read() == expected) << "into a file: " << file.read().size() << " bytes of " << expected.size();
}

TEST(LinuxHostile, FullDeviceIsAWriteError) {
  for (const char* program : {"larger", "stepwise"}) {
    test::RunResult r = test::run_redirected({p.program_path(program)}, InputFrom::bytes("12 7\n\n"),
                                             OutputTo::dev_full());
    EXPECT_FALSE(r.status.signaled) << program;
    EXPECT_EQ(r.exit_code, io_result::disk_write_error) << program;
  }
}

// A pipe whose reader has gone: the write fails (broken pipe, 109), the program ends with 101,
// and SIGPIPE does not end it.
TEST(LinuxHostile, PipeWithoutAReaderIsAWriteError) {
  for (const char* program : {"larger", "stepwise"}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const std::string path = p.program_path(program);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << program << " hangs";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(WIFSIGNALED(status)) << program << ": signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == io_result::disk_write_error) << program;
  }
}

// A signal whose handler does not restart system calls interrupts the console read (EINTR);
// the read goes on and the number typed afterwards arrives.
TEST(LinuxHostile, InterruptedConsoleReadGoesOn) {
  test::PtySession s(test::Command{.argv = {p.child_dir + "/child_interrupted"}});
  s.wait_reading_stdin();
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(kill(s.pid(), SIGUSR1), 0);
    s.wait_reading_stdin();
  }
  s.type("41");
  s.enter();
  s.read_all_until_exit();
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_NE(s.screen().find("interrupted 3 times, read 41"), std::string::npos) << s.screen();
}

}  // namespace
}  // namespace paramlab::e2e
