// larger and stepwise as users meet them, from one case table: on a console and redirected, on each platform.
#include <gtest/gtest.h>

#include <regex>

#include "platforms.h"
#include "program_cases.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;
using test::PtySession;

// Whether `lines` holds the patterns as consecutive lines.
bool has_block(const std::vector<std::string>& lines, const std::vector<std::string>& patterns) {
  // Compiled once here, since the search below may try the same pattern at several starting lines.
  std::vector<std::regex> res;
  for (const auto& p : patterns) res.emplace_back(p);
  // The bound is written as a sum because lines.size() - res.size() would wrap around when there
  // are more patterns than lines. With 4 lines and 3 patterns the starts tried are 0 and 1.
  for (size_t start = 0; start + res.size() <= lines.size(); ++start) {
    size_t k = 0;
    while (k < res.size() && std::regex_match(lines[start + k], res[k])) ++k;
    if (k == res.size()) return true;
  }
  return false;
}

// Plays one case on a terminal: check the screen before typing, type the keys, end a waiting
// program with Enter, then check the exit code and the final screen.
void run_console(const Platform& p, const ConsoleCase& c) {
  PtySession s(p.command(c.program));
  if (!p.wine) {
    // Nothing reaches the screen before the program first waits for input, but stepwise's lines.
    std::string before = s.wait_reading_stdin();
    // The programs write CR LF and the terminal turns the LF into another CR LF, hence the doubled
    // CR. Nothing has been typed yet, so no echo can mix into this text.
    EXPECT_EQ(before, c.program == "stepwise" ? "3 4 5\r\r\n5 14 5\r\r\n7 26 5\r\r\n" : "");
  }
  if (!c.typed.empty()) s.type(p.keys(c.typed));
  if (c.waits) {
    // Under Wine the sign that the program has got this far is its last expected line on the
    // screen; elsewhere it is the program's wait for input. The last lines of the waiting cases
    // hold no special regular expression characters, so they read the same as text and as pattern.
    if (p.wine) s.wait_for_text(c.lines.back());
    else s.wait_reading_stdin();
    // Checked before Enter is sent, so the result must be visible while the program still waits
    // and not only once it has ended.
    EXPECT_TRUE(has_block(test::screen_lines(s.output()), c.lines)) << s.screen();
    s.enter();
  }
  EXPECT_EQ(s.exit_code(), c.exit_code) << s.screen();
  // Taken again after the exit code, so that it includes what came after the last key; the cases
  // that do not wait are checked only here.
  const auto lines = test::screen_lines(s.output());
  EXPECT_TRUE(has_block(lines, c.lines)) << s.screen();
  if (!c.shows_result) {
    EXPECT_EQ(s.screen().find("Didesnis"), std::string::npos) << s.screen();
  }
}

void run_redirected(const Platform& p, const RedirectedCase& c) {
  // Both files are made for every case, even when pipes or the null device are used, and go away
  // when this function returns. They carry the case's name, which must therefore suit a file name.
  TempFile in_file("in-" + c.name, c.input);
  TempFile out_file("out-" + c.name);
  InputFrom in = c.in == RedirectedCase::In::pipe   ? InputFrom::bytes(c.input)
                 : c.in == RedirectedCase::In::file ? InputFrom::file(in_file.path())
                                                    : InputFrom::dev_null();
  OutputTo out = c.out == RedirectedCase::Out::pipe ? OutputTo::pipe() : OutputTo::file(out_file.path());
  test::RunResult r = test::run_redirected(p.command(c.program), in, out);
  // With a file as target the text is read back only after the run has returned.
  const std::string text = c.out == RedirectedCase::Out::pipe ? r.out : out_file.read();
  // The pattern must cover the whole text, so stray output before or after the expected lines
  // fails the case.
  EXPECT_TRUE(std::regex_match(text, std::regex(c.output))) << test::printable(text);
  EXPECT_EQ(r.exit_code, c.exit_code) << test::printable(text);
}

std::string case_name(const std::string& name) { return name; }

// GoogleTest tells suites apart by their class, so each platform has its own empty one and can be
// picked with a filter such as Cases/LinuxConsole.*.
class LinuxConsole : public ::testing::TestWithParam<ConsoleCase> {};
class WindowsConsole : public ::testing::TestWithParam<ConsoleCase> {};
class Aarch64Console : public ::testing::TestWithParam<ConsoleCase> {};
class LinuxRedirected : public ::testing::TestWithParam<RedirectedCase> {};
class WindowsRedirected : public ::testing::TestWithParam<RedirectedCase> {};
class Aarch64Redirected : public ::testing::TestWithParam<RedirectedCase> {};

TEST_P(LinuxConsole, Run) { run_console(linux_platform(), GetParam()); }
// The platform is fetched inside the test body, so unset Windows variables fail these tests and
// leave the Linux ones alone.
TEST_P(WindowsConsole, Run) { run_console(windows_platform(), GetParam()); }
TEST_P(Aarch64Console, Run) { run_console(aarch64_platform(), GetParam()); }
TEST_P(LinuxRedirected, Run) { run_redirected(linux_platform(), GetParam()); }
TEST_P(WindowsRedirected, Run) { run_redirected(windows_platform(), GetParam()); }
TEST_P(Aarch64Redirected, Run) { run_redirected(aarch64_platform(), GetParam()); }

// On the non-Unicode family without the Unicode layer library, through the 8-bit console functions.
class LinuxFallback : public ::testing::TestWithParam<ConsoleCase> {};
class WindowsFallback : public ::testing::TestWithParam<ConsoleCase> {};
class Aarch64Fallback : public ::testing::TestWithParam<ConsoleCase> {};
TEST_P(LinuxFallback, Run) { run_console(non_unicode_platform(linux_platform()), GetParam()); }
TEST_P(WindowsFallback, Run) { run_console(non_unicode_platform(windows_platform()), GetParam()); }
TEST_P(Aarch64Fallback, Run) { run_console(non_unicode_platform(aarch64_platform()), GetParam()); }

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, which binds the name of each new case in the tables.
auto console_name = [](const ::testing::TestParamInfo<ConsoleCase>& i) { return case_name(i.param.name); };
auto redirected_name = [](const ::testing::TestParamInfo<RedirectedCase>& i) { return case_name(i.param.name); };

INSTANTIATE_TEST_SUITE_P(Cases, LinuxConsole, ::testing::ValuesIn(console_cases()), console_name);
INSTANTIATE_TEST_SUITE_P(Cases, WindowsConsole, ::testing::ValuesIn(console_cases()), console_name);
INSTANTIATE_TEST_SUITE_P(Cases, Aarch64Console, ::testing::ValuesIn(console_cases()), console_name);
INSTANTIATE_TEST_SUITE_P(Cases, LinuxRedirected, ::testing::ValuesIn(redirected_cases()), redirected_name);
INSTANTIATE_TEST_SUITE_P(Cases, WindowsRedirected, ::testing::ValuesIn(redirected_cases()), redirected_name);
INSTANTIATE_TEST_SUITE_P(Cases, Aarch64Redirected, ::testing::ValuesIn(redirected_cases()), redirected_name);
// The fallback suites repeat the console cases only; the redirected ones are not run on the
// non-Unicode family.
INSTANTIATE_TEST_SUITE_P(Cases, LinuxFallback, ::testing::ValuesIn(console_cases()), console_name);
INSTANTIATE_TEST_SUITE_P(Cases, WindowsFallback, ::testing::ValuesIn(console_cases()), console_name);
INSTANTIATE_TEST_SUITE_P(Cases, Aarch64Fallback, ::testing::ValuesIn(console_cases()), console_name);

}  // namespace
}  // namespace paramlab::e2e
