// Reading run-time error reports out of a program's output.
#pragma once

#include <string>
#include <vector>

namespace paramlab::e2e {

struct Report {
  int number = -1;
  std::string address;                  // the eight (or more) digits after "at $"
  bool has_address_line = false;        // the second line, "  $" and the same address
  std::string address_info;             // what the address line tells after the digits
  std::vector<std::string> frames;      // the digits of each frame line
  std::vector<std::string> frame_info;  // what each frame line tells after its digits
  bool ends_with_empty_line = false;
};

// Splits text into lines at CR LF (a lone LF also ends a line).
std::vector<std::string> split_lines(const std::string& text);

// The reports in text from `first_line` on; fails the test on a line that belongs to no report.
std::vector<Report> parse_reports(const std::vector<std::string>& lines, size_t first_line = 0);

}  // namespace paramlab::e2e
