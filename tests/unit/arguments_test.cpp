// The command line's round trip: the arguments the layer joins come back through the runtime's split.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cmdline.h"
#include "system/arguments.h"

namespace {

using Args = std::vector<std::string>;

// The form of /proc/self/cmdline: each argument ends in a NUL.
std::string nul_terminated(const Args& args) {
  std::string s;
  for (const std::string& a : args) s += a + '\0';
  return s;
}

TEST(CommandLine, RoundTripTable) {
  const struct {
    const char* name;
    Args arguments;                                // the program's name first
    std::string line;                              // what GetCommandLineA gives
    std::optional<Args> read_back = std::nullopt;  // the arguments after the name, where the rule loses some
  } cases[] = {
      {"program alone", {"prog"}, "prog"},
      {"plain arguments", {"prog", "a", "b"}, "prog a b"},
      {"a blank", {"prog", "a b"}, "prog \"a b\""},
      {"a tab", {"prog", "a\tb"}, "prog \"a\tb\""},
      {"blanks only", {"prog", "  "}, "prog \"  \""},
      {"empty", {"prog", "", "x"}, "prog \"\" x"},
      {"backslashes stay", {"prog", "a\\b\\", "c:\\x y\\"}, "prog a\\b\\ \"c:\\x y\\\""},
      {"a program path with a blank", {"/tmp/my dir/prog", "1"}, "\"/tmp/my dir/prog\" 1"},
      {"other characters", {"prog", "\xC4\x85", "$1'&|<>"}, "prog \xC4\x85 $1'&|<>"},
      // No escape reaches a double quote: the quotes are left out, the bounds stay.
      {"quotes", {"prog", "say \"hi\"", "z"}, "prog \"say hi\" z", Args{"say hi", "z"}},
      {"a lone quote", {"prog", "a\"b", "c"}, "prog ab c", Args{"ab", "c"}},
      {"nothing but quotes", {"prog", "\"\"", "c"}, "prog \"\" c", Args{"", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = posix_layer::join_command_line(nul_terminated(c.arguments));
    EXPECT_EQ(line, c.line);
    Args expected = c.read_back.value_or(Args(c.arguments.begin() + 1, c.arguments.end()));
    EXPECT_EQ(paramlab::split_command_line(line.c_str()), expected);
  }
}

TEST(CommandLine, JoinTakesALastArgumentWithoutItsNul) {
  EXPECT_EQ(posix_layer::join_command_line(std::string("prog\0last", 9)), "prog last");
}

}  // namespace
