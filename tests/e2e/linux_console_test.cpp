// On Linux, proofs that need the system's view: each write the programs make, and where report addresses lie.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "error_numbers.h"
#include "platforms.h"
#include "report.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;
using test::PtySession;

std::vector<std::string> bytes_written(PtySession& s, int fd) {
  std::vector<std::string> out;
  for (const auto& w : test::writes_to(s.writes(), fd)) out.push_back(w.bytes);
  return out;
}

TEST(LinuxWrites, EachConsoleLineIsOneWriteAtItsLineEnd) {
  PtySession s(linux_platform().child("write16"), {.trace_writes = true});
  EXPECT_EQ(s.wait_reading_stdin(), "Didesnis:   12\r\r\n");
  s.enter();
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(bytes_written(s, 1), std::vector<std::string>{"Didesnis:   12\r\n"});
}

TEST(LinuxWrites, StepwiseWritesItsThreeLinesAsThreeTransfers) {
  PtySession s(linux_platform().command("stepwise"), {.trace_writes = true});
  s.wait_reading_stdin();
  s.type("ignored text");
  s.enter();
  EXPECT_EQ(s.exit_code(), 0);
  EXPECT_EQ(bytes_written(s, 1), (std::vector<std::string>{"3 4 5\r\n", "5 14 5\r\n", "7 26 5\r\n"}));
}

TEST(LinuxWrites, RedirectedOutputGoesOutOnceAtExit) {
  TempFile log("write16.trace");
  test::Command traced = linux_platform().child("write16");
  traced.argv = test::strace_argv(log.path(), traced.argv);
  test::RunResult r = test::run_redirected(traced, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "Didesnis:   12\r\n");
  std::vector<test::WriteCall> writes = test::writes_to(test::read_write_trace(log.path()), 1);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].bytes, "Didesnis:   12\r\n");
}

TEST(LinuxWrites, FailedOutputIsNeverASuccess) {
  TempFile file("write16.out");
  test::RunResult to_file = test::run_redirected(linux_platform().child("write16"), InputFrom::dev_null(),
                                                 OutputTo::file(file.path()));
  EXPECT_EQ(to_file.exit_code, 0);
  EXPECT_EQ(file.read(), "Didesnis:   12\r\n");
  // /dev/full is a character device: the line is handed over at its end, and that write fails.
  EXPECT_EQ(
      test::run_redirected(linux_platform().child("write16"), InputFrom::dev_null(), OutputTo::dev_full()).exit_code,
      io_result::disk_write_error);
  // Without a standard output the flush at exit fails, which is no success either.
  EXPECT_EQ(test::run_redirected(linux_platform().child("noline"), InputFrom::dev_null(), OutputTo::closed()).exit_code,
            io_result::disk_write_error);
}

// Start-up asks the system about each standard handle once (GetStdHandle's fstat serves the first
// GetFileType and the first terminal test), and a handle that is no terminal, the memory devices
// among them, is never asked about a terminal's state.
TEST(LinuxStartUp, EachStandardHandleIsAskedAboutOnce) {
  TempFile log("stepwise.calls");
  test::Command traced = linux_platform().command("stepwise");
  // The leak check of a checked build cannot run under a tracer.
  const char* asan = std::getenv("ASAN_OPTIONS");
  traced.argv.insert(traced.argv.begin(),
                     {"strace", "-f", "-qq", "-o", log.path(), "-e", "trace=fstat,newfstatat,statx,fcntl,ioctl", "-E",
                      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0", "--"});
  test::RunResult r = test::run_redirected(traced, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "3 4 5\r\n5 14 5\r\n7 26 5\r\n");
  std::map<std::string, int> calls;  // "fstat 0", "fcntl 1", "ioctl 2", ...
  const std::regex call(R"((?:^|\s)(fstat|newfstatat|statx|fcntl|ioctl)\((\d+),)");
  std::istringstream lines(log.read());
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, call)) continue;
    const std::string kind = m[1] == "fcntl" || m[1] == "ioctl" ? m[1].str() : "fstat";
    calls[kind + " " + m[2].str()] += 1;
  }
  for (const char* fd : {"0", "1", "2"}) {
    SCOPED_TRACE(fd);
    EXPECT_EQ(calls[std::string("fstat ") + fd], 1);
    EXPECT_EQ(calls[std::string("fcntl ") + fd], 0);
  }
  EXPECT_EQ(calls["ioctl 0"], 0);  // /dev/null
  EXPECT_EQ(calls["ioctl 1"], 0);  // a pipe
}

// Symbol address ranges of an executable, read with nm.
class Symbols {
 public:
  explicit Symbols(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(("nm -C -S --defined-only " + path).c_str(), "r"), pclose);
    char line[1024];
    while (p && fgets(line, sizeof line, p.get())) {
      std::istringstream in(line);
      std::string address, size, type, name;
      if (!(in >> address >> size >> type) || type.size() != 1) continue;  // symbols without a size
      std::getline(in >> std::ws, name);
      ranges_[name] = {std::stoull(address, nullptr, 16), std::stoull(size, nullptr, 16)};
    }
  }
  bool contains(const std::string& name, const std::string& hex_address) const {
    auto it = ranges_.find(name);
    if (it == ranges_.end()) {
      ADD_FAILURE() << "no symbol " << name;
      return false;
    }
    unsigned long long a = std::stoull(hex_address, nullptr, 16);
    return a > it->second.first && a <= it->second.first + it->second.second;
  }

 private:
  std::map<std::string, std::pair<unsigned long long, unsigned long long>> ranges_;
};

Report only_report(const test::RunResult& r, size_t first_line = 0) {
  std::vector<Report> reports = parse_reports(split_lines(r.out), first_line);
  EXPECT_EQ(reports.size(), 1u) << test::printable(r.out);
  return reports.empty() ? Report{} : reports[0];
}

TEST(LinuxReportAddresses, LargerNamesTheRangeCheckOfTheReadThatFailed) {
  const Platform& p = linux_platform();
  Symbols symbols(p.program_path("larger"));
  Report first = only_report(
      test::run_redirected(p.command("larger"), InputFrom::bytes("32768 1\n"), OutputTo::pipe()));
  Report same = only_report(test::run_redirected(p.command("larger"), InputFrom::bytes("$FFFF 1\n"), OutputTo::pipe()));
  Report second = only_report(
      test::run_redirected(p.command("larger"), InputFrom::bytes("1 32768\n"), OutputTo::pipe()));
  EXPECT_EQ(first.number, run_error::range_check);
  EXPECT_EQ(first.address, same.address);
  EXPECT_NE(first.address, second.address);
  EXPECT_TRUE(symbols.contains("program_main", first.address)) << first.address;
  ASSERT_EQ(first.frames.size(), 1u);
  EXPECT_TRUE(symbols.contains("EXE_ENTRY", first.frames[0])) << first.frames[0];
}

TEST(LinuxReportAddresses, StackErrorIsReportedInsideTheStackCheck) {
  const Platform& p = linux_platform();
  Symbols symbols(p.child_dir + "/child_exits");
  // After the line of the exit procedure whose stack check the latch lets pass.
  Report r = only_report(test::run_redirected(p.child("stack"), InputFrom::dev_null(), OutputTo::pipe()), 1);
  EXPECT_EQ(r.number, run_error::stack_overflow);
  EXPECT_TRUE(symbols.contains("paramlab::stack_check(unsigned int)", r.address)) << r.address;
  ASSERT_FALSE(r.frames.empty());
  EXPECT_TRUE(symbols.contains("(anonymous namespace)::forever(int)", r.frames[0])) << r.frames[0];
  EXPECT_EQ(r.frames.size(), 257u) << "a pipe takes at most 257 frame lines";
}

}  // namespace
}  // namespace paramlab::e2e
