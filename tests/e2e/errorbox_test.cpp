// A program that is not a console program, on both platforms: its run-time error report is one
// message box with the caption "Error" (on Linux written to the standard error; on Windows read
// from the real box under Wine by the child's hook), and nothing reaches the standard output.
#include <gtest/gtest.h>

#include "error_numbers.h"
#include "platforms.h"
#include "report.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

struct Box {
  std::string caption, text;
};

// The boxes written as "[caption]" on a line of its own, followed by their text.
std::vector<Box> boxes_in(const std::string& err) {
  std::vector<Box> boxes;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find("]\n", at);
    if (err[at] != '[' || end == std::string::npos) {
      ADD_FAILURE() << "no box at " << at << ": " << test::printable(err);
      break;
    }
    Box box{err.substr(at + 1, end - at - 1), ""};
    size_t next = err.find("\n[", end + 2);
    next = next == std::string::npos ? err.size() : next + 1;
    box.text = err.substr(end + 2, next - end - 2);
    boxes.push_back(box);
    at = next;
  }
  return boxes;
}

struct BoxCase {
  std::string name;  // the child's argument
  int number;        // the run-time error the box reports; 0: no error, no box
};

const std::vector<BoxCase> box_cases = {
    {"output", io_result::file_not_open},  // the closed output file of a program without a console
    {"range", run_error::range_check},
    {"quiet", 0},
};

void run_box(const Platform& p, const BoxCase& c) {
  test::Command cmd = p.child(c.name);
  cmd.argv[0] = p.child_dir + "/child_errorbox" + (p.wine ? ".exe" : "");
  test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.exit_code, c.number);
  std::vector<Box> boxes = boxes_in(r.err);
  if (c.number == 0) {
    EXPECT_TRUE(boxes.empty()) << test::printable(r.err);
    return;
  }
  ASSERT_EQ(boxes.size(), 1u) << test::printable(r.err);
  EXPECT_EQ(boxes[0].caption, "Error");
  // The whole report: error line, address line, the frames, the empty line.
  std::vector<Report> reports = parse_reports(split_lines(boxes[0].text));
  ASSERT_EQ(reports.size(), 1u) << test::printable(boxes[0].text);
  EXPECT_EQ(reports[0].number, c.number);
  EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(boxes[0].text);
  EXPECT_FALSE(reports[0].frames.empty());
}

PLATFORM_CASES(ErrorBox, Run, box_cases, run_box);

}  // namespace
}  // namespace paramlab::e2e
