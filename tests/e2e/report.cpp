// Reading run-time error reports out of a program's output.
#include "report.h"

#include <gtest/gtest.h>

#include <regex>

namespace paramlab::e2e {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Text that ends with a line feed yields no extra empty line: "a\r\n\r\n" gives "a" and one
  // empty line.
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    // The test lf > start keeps the look back inside the current line, and inside the text when it
    // begins with a line feed.
    size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::vector<Report> parse_reports(const std::vector<std::string>& lines, size_t i) {
  static const std::regex head(R"(Runtime error (\d+) at \$([0-9A-F]{8,16}))");
  // The digits, then nothing or what the line information knows: "  " and a function, " line ", " of ".
  static const std::regex frame(R"(  \$([0-9A-F]{8,16})(|  .+| line .+| of .+))");
  std::vector<Report> reports;
  std::smatch m;
  while (i < lines.size()) {
    if (!std::regex_match(lines[i], m, head)) {
      ADD_FAILURE() << "line " << i << " is no report line: \"" << lines[i] << "\"";
      // The reports read so far are still returned, so the caller can go on checking them.
      return reports;
    }
    Report r;
    r.number = std::stoi(m[1]);
    r.address = m[2];
    ++i;
    // The first line after the head has the same form as a frame line and is told apart only by
    // its place, so it is kept out of frames.
    if (i < lines.size() && std::regex_match(lines[i], m, frame)) {
      r.has_address_line = true;
      r.address_info = m[2];
      EXPECT_EQ(m[1], r.address) << "the address line repeats the error address";
      ++i;
      while (i < lines.size() && std::regex_match(lines[i], m, frame)) {
        r.frames.push_back(m[1]);
        r.frame_info.push_back(m[2]);
        ++i;
      }
      // An empty line is accepted only after an address line; right after a bare head it fails the
      // test in the next round.
      if (i < lines.size() && lines[i].empty()) {
        r.ends_with_empty_line = true;
        ++i;
      }
    }
    reports.push_back(r);
  }
  return reports;
}

}  // namespace paramlab::e2e
