// The report line of the line-information back trace, and the function names it shows.
#include <gtest/gtest.h>

#include <string>

#include "lineinfo/lineinfo_format.h"
#include "lineinfo/symbol_name.h"

namespace paramlab {
namespace {

std::string text(const ShortString& s) { return std::string(s.TEXT, s.LEN); }

TEST(LineInfoFormat, EachFormOfWhatIsKnown) {
  void* const addr = reinterpret_cast<void*>(uintptr_t{0x0040A1B2});
  const struct {
    const char* known;
    const char* func;
    const char* source;
    int32_t line;
    const char* expected;
  } cases[] = {
      {"nothing", "", "", 0, "  $0040A1B2"},
      {"function only", "P1", "", 0, "  $0040A1B2  P1"},
      {"function only, a line without source", "P1", "", 17, "  $0040A1B2  P1"},
      {"function, line, source", "P1", "larger.cpp", 17, "  $0040A1B2  P1,  line 17 of larger.cpp"},
      {"function and source, line 0", "P1", "larger.cpp", 0, "  $0040A1B2  P1,  of larger.cpp"},
      {"line and source, no function", "", "larger.cpp", 17, "  $0040A1B2 line 17 of larger.cpp"},
      {"source only", "", "larger.cpp", 0, "  $0040A1B2 of larger.cpp"},
      {"a negative line", "P1", "a.cpp", -3, "  $0040A1B2  P1,  line -3 of a.cpp"},
      {"the largest line", "", "a.cpp", INT32_MAX, "  $0040A1B2 line 2147483647 of a.cpp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text(FORMAT_LINEINFO(addr, c.func, c.source, c.line)), c.expected) << c.known;
  }
}

TEST(LineInfoFormat, CutAt255Characters) {
  std::string source(300, 's');
  ShortString func("F");
  ShortString src;
  src.assign(source.data(), source.size());
  std::string line = text(FORMAT_LINEINFO(reinterpret_cast<void*>(uintptr_t{1}), func, src, 5));
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(0, 29), "  $00000001  F,  line 5 of ss");
}

std::string plain(std::string_view symbol) {
  ShortString name;
  plain_function_name(symbol, name);
  return std::string(name.TEXT, name.LEN);
}

TEST(LineInfoFormat, PlainFunctionNames) {
  const struct {
    const char* symbol;
    const char* plain;
  } cases[] = {
      {"program_main", "program_main"},
      {"_ZN8paramlab11HANDLEERROREi", "HANDLEERROR"},
      {"_ZN12_GLOBAL__N_12P1EssRs", "P1"},               // in an anonymous namespace
      {"_ZL5twicei", "twice"},                           // static, of its own file
      {"_ZNK8paramlab10WideString6lengthEv", "length"},  // a const member
      {"_ZN8paramlab5applyIiEEvT_", "apply<int>"},       // a template keeps its arguments
      {"_ZN1a1bIN1c1dEE1fEv", "f"},                      // "::" inside template arguments
      {"_Znot_a_mangled_name", "_Znot_a_mangled_name"},  // stays as it is
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plain(c.symbol), c.plain) << c.symbol;
}

// A name whose back references double the demangled text with every step (a<S0_, S0_>, then
// a<S1_, S1_>, ...) is shown as it is, not expanded to 2^36 template arguments; so is one longer
// than any real name. A real name of the same shape and a few steps demangles as usual.
TEST(LineInfoFormat, NamesThatWouldDemangleWithoutBound) {
  auto doubling = [](int steps) {
    std::string name = "_Z1f1aIiiE";
    for (int i = 1; i < steps; ++i) {
      const std::string ref = std::string("S") + "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i - 1] + "_";
      name += "S_I" + ref + ref + "E";
    }
    return name;
  };
  EXPECT_EQ(plain(doubling(3)), "f");
  const std::string doubled = doubling(36);
  EXPECT_EQ(plain(doubled).size(), 255u) << "shown as it is, cut to a report line's room";
  EXPECT_EQ(plain(doubled), doubled.substr(0, 255));
  const std::string longest = "_Z2000" + std::string(2000, 'x') + "v";
  EXPECT_EQ(plain(longest), longest.substr(0, 255));
}

}  // namespace
}  // namespace paramlab
