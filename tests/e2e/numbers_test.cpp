// A million integers through the runtime's text files, on both platforms: written to a file and to a
// pipe, and read back from each, they arrive byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../children/numbers.h"
#include "platforms.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

// The text the writer must produce: each value right-aligned in its width (or not, for the echo), CR LF.
std::string expected_text(bool with_widths) {
  std::string text;
  text.reserve(test_numbers::COUNT * 16);
  char line[32];
  for (uint32_t i = 0; i < test_numbers::COUNT; ++i) {
    int width = with_widths ? test_numbers::width_at(i) : 0;
    int n = std::snprintf(line, sizeof line, "%*d\r\n", width, static_cast<int>(test_numbers::value_at(i)));
    text.append(line, static_cast<size_t>(n));
  }
  return text;
}

// The first place two texts differ, for a message that fits on a screen.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "sizes " + std::to_string(got.size()) + " and " + std::to_string(want.size()) + ", first difference at byte " +
         std::to_string(i) + ": got \"" + got.substr(i, 24) + "\", want \"" + want.substr(i, 24) + "\"";
}

void round_trip(const Platform& p) {
  const std::string written = expected_text(true);
  const std::string echoed = expected_text(false);
  TempFile file("numbers.out");
  TempFile input("numbers.in", written);

  struct Case {
    const char* name;
    std::string mode;
    InputFrom in;
    bool to_file;
    const std::string& want;
  };
  const Case cases[] = {
      {"written to a file", "write", InputFrom::dev_null(), true, written},
      {"written to a pipe", "write", InputFrom::dev_null(), false, written},
      {"read from a file, echoed to a pipe", "echo", InputFrom::file(input.path()), false, echoed},
      {"read from a pipe, echoed to a file", "echo", InputFrom::bytes(written), true, echoed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Command command = p.child_program("child_numbers", {c.mode});
    test::RunResult r = test::run_redirected(command, c.in, c.to_file ? OutputTo::file(file.path()) : OutputTo::pipe());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string got = c.to_file ? file.read() : r.out;
    EXPECT_TRUE(got == c.want) << first_difference(got, c.want);
  }
}

PLATFORM_TEST(Numbers, AMillionIntegersArriveByteExact) { round_trip(p); }

}  // namespace
}  // namespace paramlab::e2e
