// Every call of the layer functions that a run makes is failed in turn, for runs of both programs
// and of a file round trip: each failure ends in its documented result, never in a crash, a leak,
// a hang or a lost byte reported as written. Needs a build with PARAMLAB_INJECT.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "error_numbers.h"
#include "platforms.h"

namespace paramlab::e2e {
namespace {

namespace fs = std::filesystem;

// A failure to make, and the exit codes it may end in besides 0 (0 only with the whole output).
struct Failure {
  std::string function;
  unsigned error;
  std::set<int> results;
};

const std::vector<Failure>& failures() {
  static const std::vector<Failure> list = {
      {"WriteFile", 112, {io_result::disk_write_error}},  // disk full
      {"WriteConsoleW", 112, {io_result::disk_write_error}},
      {"ReadFile", 21, {io_result::drive_not_ready}},  // 21 + 131
      {"ReadConsoleW", 21, {io_result::drive_not_ready}},
      {"CreateFileW", 5, {io_result::access_denied}},
      {"CreateFileA", 5, {io_result::access_denied}},
      {"SetFilePointerEx", 25, {io_result::disk_seek_error}},  // 25 + 131
      {"SetFilePointer", 25, {io_result::disk_seek_error}},
      {"CloseHandle", 6, {}},  // a failed close is not reported
      {"GetFileType", 6, {}},  // the handle takes the byte road
      {"MultiByteToWideChar", 87, {87}},
      {"WideCharToMultiByte", 87, {87, io_result::disk_write_error, io_result::invalid_numeric_format}},
      {"SysAllocStringLen", 8, {run_error::heap_overflow}},
  };
  return list;
}

// One run: what it does, and what it shows when nothing fails.
struct Scenario {
  std::string name;
  std::string program;      // path
  std::string input;        // through a pipe; on the console: typed
  bool console = false;     // on a terminal, where the echo of the typed keys comes and goes
  std::string shown{};      // on the console: what the screen of a successful run shows
  std::string kept_file{};  // a file the run leaves in its directory, compared too
  int exit_code = 0;        // of a clean run; one that ends in a report may lose its line information
};

struct Outcome {
  test::ExitStatus status;
  std::string out, err, kept;
};

class Walk {
 public:
  explicit Walk(const Scenario& s) : s_(s) {
    char dir[] = "/tmp/paramlab-inject-XXXXXX";
    dir_ = mkdtemp(dir);
  }
  ~Walk() { fs::remove_all(dir_); }

  Outcome run(const test::EnvVars& env) {
    fs::remove(dir_ + "/" + (s_.kept_file.empty() ? "-" : s_.kept_file));
    test::Command c{.argv = {s_.program}, .env = env, .cwd = dir_, .timeout = std::chrono::seconds(20)};
    Outcome o;
    if (s_.console) {
      test::PtySession pty(c);
      for (char ch : s_.input) {
        if (ch == '\n') pty.enter();
        else pty.type(std::string(1, ch));
      }
      pty.read_all_until_exit();
      o.status = pty.wait_exit();
      o.out = pty.screen();
    } else {
      test::RunResult r = test::run_redirected(c, test::InputFrom::bytes(s_.input), test::OutputTo::pipe(),
                                               test::OutputTo::pipe());
      o.status = r.status;
      o.out = r.out;
      o.err = r.err;
    }
    if (!s_.kept_file.empty()) {
      std::ifstream in(dir_ + "/" + s_.kept_file, std::ios::binary);
      o.kept.assign(std::istreambuf_iterator<char>(in), {});
    }
    return o;
  }

  // The calls of each function a clean run makes.
  std::map<std::string, unsigned> counts(Outcome& clean) {
    const std::string path = dir_ + "/counts";
    clean = run({{"PARAMLAB_INJECT_COUNTS", path}});
    std::map<std::string, unsigned> n;
    std::ifstream in(path);
    std::string name;
    unsigned count = 0;
    while (in >> name >> count) n[name] = count;
    fs::remove(path);
    return n;
  }

 private:
  Scenario s_;
  std::string dir_;
};

// The number of the last report (an error while reporting starts a second one), or -1 when the
// output holds none; before: the output before the first.
int reported_number(const std::string& out, std::string& before) {
  const std::regex head(R"(Runtime error (\d+) at \$)");
  int number = -1;
  for (auto m = std::sregex_iterator(out.begin(), out.end(), head); m != std::sregex_iterator(); ++m) {
    if (number < 0) before = out.substr(0, static_cast<size_t>(m->position(0)));
    number = std::stoi((*m)[1]);
  }
  return number;
}

void walk(const Scenario& s) {
  Walk w(s);
  Outcome clean;
  const auto counts = w.counts(clean);
  ASSERT_EQ(clean.status.code, s.exit_code) << s.name << ": the clean run\n" << clean.out << clean.err;
  ASSERT_FALSE(counts.empty()) << "no call counts: is this a build with PARAMLAB_INJECT?";
  unsigned tried = 0;
  std::map<std::string, std::map<int, int>> ends;  // function: exit code: runs
  for (const Failure& f : failures()) {
    auto it = counts.find(f.function);
    const unsigned calls = it == counts.end() ? 0 : it->second;
    for (unsigned n = 1; n <= calls; ++n) {
      const std::string what = s.name + ": " + f.function + " call " + std::to_string(n) + " of " +
                               std::to_string(calls) + " fails with " + std::to_string(f.error);
      Outcome o = w.run({{"PARAMLAB_INJECT", f.function + ":" + std::to_string(n) + ":" + std::to_string(f.error)}});
      ++tried;
      ends[f.function][o.status.code] += 1;
      EXPECT_FALSE(o.status.signaled) << what << ": signal " << o.status.signal;
      EXPECT_EQ(o.err.find("Sanitizer"), std::string::npos) << what << "\n" << o.err;
      EXPECT_EQ(o.err.find("runtime error"), std::string::npos) << what << "\n" << o.err;
      const int code = o.status.code;
      if (code == s.exit_code && code != 0) {
        // The same report, its lines with or without what the line information knows, or none
        // when its own write failed.
        std::string before;
        const int number = reported_number(o.out, before);
        EXPECT_TRUE(number == code || o.out.empty()) << what << "\n" << o.out;
        EXPECT_EQ(before, "") << what;
        continue;
      }
      if (code == 0) {
        // Success only with every byte there.
        if (s.console) EXPECT_NE(o.out.find(s.shown), std::string::npos) << what << "\n" << o.out;
        else EXPECT_EQ(o.out, clean.out) << what;
        EXPECT_EQ(o.kept, clean.kept) << what;
        continue;
      }
      EXPECT_TRUE(f.results.count(code)) << what << ": exit code " << code << "\n" << o.out << o.err;
      std::string before;
      const int number = reported_number(o.out, before);
      if (number >= 0) {
        EXPECT_EQ(number % 256, code) << what << ": the report and the exit code differ\n" << o.out;
      }
      // What came out before the failure is what a clean run shows up to there.
      if (!s.console && number >= 0) {
        EXPECT_EQ(clean.out.compare(0, before.size(), before), 0) << what << ": output before the report\n" << o.out;
      }
      if (!s.console && number < 0) {
        EXPECT_EQ(clean.out.compare(0, o.out.size(), o.out), 0) << what << ": output\n" << o.out;
      }
    }
  }
  ::testing::Test::RecordProperty("failures_tried", static_cast<int>(tried));
  std::cout << s.name << ": " << tried << " failed calls tried\n";
  for (const auto& [function, codes] : ends) {
    std::cout << "  " << function << ":";
    for (const auto& [code, runs] : codes) std::cout << " exit " << code << " x" << runs;
    std::cout << "\n";
  }
}

const Platform& p = linux_platform();

TEST(LinuxInjection, LargerThroughPipes) { walk({"larger, pipes", p.program_path("larger"), "12 7\n\n"}); }

// Text that is not ASCII takes the conversions, which ASCII text passes by.
TEST(LinuxInjection, LargerNonAsciiThroughPipes) {
  walk({"larger, pipes, not ASCII", p.program_path("larger"), "12 7 \xC4\x85\n\n"});
}

TEST(LinuxInjection, LargerReportThroughPipes) {
  walk({"larger, report", p.program_path("larger"), "abc\n", false, "", "", io_result::invalid_numeric_format});
}

TEST(LinuxInjection, LargerOnTheConsole) {
  walk({"larger, console", p.program_path("larger"), "12 7\n\n", true, "Didesnis:   12"});
}

TEST(LinuxInjection, StepwiseThroughPipes) { walk({"stepwise, pipes", p.program_path("stepwise"), "\n"}); }

// Every function that osapi_functions.inc marks `inject` has a row in failures(), so that the walks
// fail a new one too, and every row names such a function: the layer's counts list them all.
TEST(LinuxInjection, EveryInjectableFunctionHasARow) {
  Walk w({"stepwise, pipes", p.program_path("stepwise"), "\n"});
  Outcome clean;
  const auto counts = w.counts(clean);
  ASSERT_FALSE(counts.empty()) << "no call counts: is this a build with PARAMLAB_INJECT?";
  std::set<std::string> rows;
  for (const Failure& f : failures()) rows.insert(f.function);
  for (const auto& [function, calls] : counts)
    EXPECT_TRUE(rows.count(function)) << function << " can be made to fail and has no row in failures()";
  for (const std::string& row : rows)
    EXPECT_TRUE(counts.count(row)) << "the row of " << row << " names no function that can be made to fail";
}

TEST(LinuxInjection, FileRoundTrip) {
  walk({"file round trip", p.child_dir + "/child_keep", "42\n", false, "", "keep.txt"});
}

}  // namespace
}  // namespace paramlab::e2e
