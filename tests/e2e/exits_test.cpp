// Exits, checks and reports through child programs, on both platforms: what each case prints and returns.
#include <gtest/gtest.h>

#include "error_numbers.h"
#include "platforms.h"
#include "report.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

// Runs a child program once for each case and compares its output, its run-time error reports and
// its exit code with a table shared by three platforms. run_child adapts the case to the
// processor, starts the child with the chosen input and output, and hands the text to
// check_reports, which strips the expected opening and has the rest parsed into reports. Separate
// tests cover what the table cannot express: a report cut short on a console, two runs compared
// with each other, and the loading of the wide string storage.
struct ExpectedReport {
  int number;
  int frames;  // frame lines; -1: any number; -2: the report stops after its first line
};

// One row of the table: how to start the child, and what it must print and return.
struct ChildCase {
  // Names the test and its temporary file, so it has to be unique; arg need not be, as "chain20"
  // serves two rows.
  std::string name;
  std::string arg;
  std::string before;  // the output before the first report
  std::vector<ExpectedReport> reports;
  // For a number above 255 the table expects the low byte: 1113 - 4 * 256 = 89. The low byte of
  // 256 is 0, which would look like success, and there the table expects 255.
  int exit_code;
  std::string input = "";  // standard input, through a pipe
  bool early = false;      // the error comes before the standard files are open
  bool to_file = false;    // standard output is a file instead of a pipe
};

const std::vector<ChildCase>& child_cases() {
  static const std::vector<ChildCase> cases = {
      {"FloatingPointIsSetUp", "fpu", "x87 1332 sse 1900\r\n", {}, 0},
      {"HaltExitsWithItsCode", "halt3", "before halt\r\n", {}, 3},
      {"ExitProceduresRunNewestFirst", "exitprocs", "exit B\r\nexit A\r\nexit C\r\n", {}, 0},
      {"ModulesFinaliseInReverse", "modules", "init X\r\ninit Y\r\nbody\r\nfinal Y\r\nfinal X\r\n", {}, 0},
      {"TextWithoutLineEndIsFlushedAtExit", "noline", "tail", {}, 0},
      {"LineSkipsAtTheEndOfAPipe", "skipline", "done\r\n", {}, 0, "12 7\r\n"},
      {"RangeCheck", "range", "line before\r\n", {{run_error::range_check, 1}}, run_error::range_check},
      {"OverflowCheck", "overflow", "", {{run_error::arithmetic_overflow, 1}}, run_error::arithmetic_overflow},
      {"StackCheckReportsOnce",
       "stack",
       "second stack check passed\r\n",
       {{run_error::stack_overflow, -1}},
       run_error::stack_overflow},
      {"IoNumberAbove255", "io1113", "", {{1113, 1}}, 89},
      {"IoNumberWithZeroLowByte", "io256", "", {{256, 1}}, 255},
      {"TwentyFramesToAPipe", "chain20", "", {{run_error::range_check, 20}}, run_error::range_check},
      {"TwentyFramesToAFile", "chain20", "", {{run_error::range_check, 20}}, run_error::range_check, "", false, true},
      {"NilBaseHasNoFrameLines", "nilbase", "", {{run_error::invalid_pointer, 0}}, run_error::invalid_pointer},
      {"ChainThatDoesNotRiseEnds", "notrising", "", {{run_error::invalid_pointer, 1}}, run_error::invalid_pointer},
      {"ChainOutsideTheStackEnds", "badchain", "", {{run_error::invalid_pointer, 1}}, run_error::invalid_pointer},
      {"ErrorDuringTheDumpEndsItQuietly", "dumperror", "", {{run_error::range_check, 1}}, run_error::range_check},
      // The report is cut after its head; the first error's number is the exit code.
      {"ErrorDuringTheReportCutsItShort", "reporterror", "", {{run_error::range_check, -2}}, run_error::range_check},
      {"ErrorInsideATextWrite", "writeerror", "", {{run_error::invalid_pointer, 3}}, run_error::invalid_pointer},
      {"ErrorInAnExitProcedure",
       "nested",
       "body ends\r\nexit proc fails\r\n",
       {{run_error::range_check, -1}},
       run_error::range_check},
      {"ErrorBeforeTheStandardFilesShowsNothing", "early", "", {}, run_error::no_wide_functions, "", true},
  };
  return cases;
}

void check_reports(const std::string& text, const ChildCase& c) {
  // substr clamps its length, so output shorter than the expected opening fails here as a plain
  // mismatch. The assertion must end the function: the next line's substr throws when its start
  // lies past the end of the text.
  ASSERT_EQ(text.substr(0, c.before.size()), c.before) << test::printable(text);
  std::vector<std::string> lines = split_lines(text.substr(c.before.size()));
  std::vector<Report> reports = parse_reports(lines);
  // Fatal as well, since the loop uses the same index for both lists.
  ASSERT_EQ(reports.size(), c.reports.size()) << test::printable(text);
  for (size_t i = 0; i < reports.size(); ++i) {
    const Report& r = reports[i];
    const ExpectedReport& e = c.reports[i];
    EXPECT_EQ(r.number, e.number) << test::printable(text);
    // A report cut after its head has neither frames nor a closing line to check; a missing
    // address line is the sign of the cut.
    if (e.frames == -2) {
      EXPECT_FALSE(r.has_address_line) << test::printable(text);
      continue;
    }
    EXPECT_TRUE(r.has_address_line && r.ends_with_empty_line) << test::printable(text);
    // With -1 the frame count is left open, but the address line and the closing empty line are
    // still required.
    if (e.frames >= 0) {
      EXPECT_EQ(r.frames.size(), static_cast<size_t>(e.frames)) << test::printable(text);
    }
  }
}

// The floating-point set-up is the processor's own: on 64-bit ARM, the control register.
ChildCase on_processor(const Platform& p, ChildCase c) {
  // The case is a copy, so the table that the other platforms share keeps its x87 and SSE text.
  if (c.arg == "fpu" && p.processor == "aarch64") c.before = "fpcr 00000000\r\n";
  return c;
}

void run_child(const Platform& p, const ChildCase& given) {
  const ChildCase c = on_processor(p, given);
  test::Command cmd = p.child(c.arg);
  if (c.early) cmd.env.push_back({"PARAMLAB_CHILD_EARLY", "1"});
  TempFile file("child-" + c.name);
  // An empty input stands for the null device, where a read meets the end of the file at once;
  // otherwise the bytes arrive through a pipe.
  test::RunResult r = test::run_redirected(cmd, c.input.empty() ? InputFrom::dev_null() : InputFrom::bytes(c.input),
                                           c.to_file ? OutputTo::file(file.path()) : OutputTo::pipe());
  // With output sent to a file, the text has to be read back from there.
  const std::string out = c.to_file ? file.read() : r.out;
  // A fatal assertion in check_reports returns from that function only, so the exit code is
  // compared even when the text is wrong.
  check_reports(out, c);
  EXPECT_EQ(r.exit_code, c.exit_code) << test::printable(out);
}

// A 20-frame chain on a console is cut after MAX_FRAME_DUMP + 1 lines.
void twenty_frames_on_a_console(const Platform& p) {
  test::PtySession s(p.child("chain20"));
  EXPECT_EQ(s.exit_code(), run_error::range_check);
  std::vector<std::string> lines = test::screen_lines(s.output());
  // Skips whatever the screen shows before the report; rfind with position 0 tests for a prefix.
  // Without such a line head ends at lines.size(), and the count of reports below is what should
  // fail.
  size_t head = 0;
  while (head < lines.size() && lines[head].rfind("Runtime error", 0) != 0) ++head;
  std::vector<Report> reports = parse_reports(lines, head);
  ASSERT_EQ(reports.size(), 1u) << s.screen();
  // Nine lines here, where the same chain sent to a pipe or a file must show all 20.
  EXPECT_EQ(reports[0].frames.size(), 9u) << s.screen();
}

// The same run gives the same report, address for address.
void same_report_every_run(const Platform& p) {
  std::string first = test::run_redirected(p.child("chain20"), InputFrom::dev_null(), OutputTo::pipe()).out;
  std::string second = test::run_redirected(p.child("chain20"), InputFrom::dev_null(), OutputTo::pipe()).out;
  // Two empty outputs would be equal too, so a child that printed nothing must not pass.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

PLATFORM_CASES(Child, Run, child_cases(), run_child);

PLATFORM_TEST(Report, TwentyFramesOnAConsole) { twenty_frames_on_a_console(p); }

// The system's string storage is loaded by the run's first wide string, not at start-up: a run
// that can load it writes the string, and one that cannot ends as a failed allocation would.
void wide_string_written(const Platform& p) {
  test::RunResult r = test::run_redirected(p.child("widestring"), InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "wide\r\n");
}
PLATFORM_TEST(WideStringStorage, IsLoadedByTheFirstWideString) { wide_string_written(p); }
PLATFORM_TEST(WideStringStorage, ThatCannotBeLoadedIsAFailedAllocation) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::withhold_string_storage);
  test::Command run = p.child("widestring");
  for (const auto& setting : p.string_storage_withheld) run.env.push_back(setting);
  test::RunResult r = test::run_redirected(run, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, run_error::heap_overflow) << test::printable(r.out);
  EXPECT_EQ(r.out.rfind("Runtime error 203 at $", 0), 0u) << test::printable(r.out);
}

PLATFORM_TEST(Report, SameReportEveryRun) { same_report_every_run(p); }

}  // namespace
}  // namespace paramlab::e2e
