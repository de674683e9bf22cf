// The layer's case mapping and character types: Unicode's for every script, in UTF-16 and in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "osapi.h"

namespace {

// Checks upper- and lowercasing in place and the classification of characters, for UTF-16 units
// and for UTF-8 bytes. A table of lower and upper pairs drives the wide functions, and a smaller
// one inside its test the eight-bit ones. Each case works on a single buffer, so every step starts
// from the result of the step before it.
struct CaseMapping {
  std::u16string lower, upper;
};
// Each pair must map one to one in both directions. The final sigma ς is therefore tested apart:
// it shares Σ with σ and would come back as σ.
const CaseMapping mappings[] = {
    {u"abc xyz 09", u"ABC XYZ 09"},
    {u"ąčęėįšųūž", u"ĄČĘĖĮŠŲŪŽ"},
    {u"αβγδσ ωάέ", u"ΑΒΓΔΣ ΩΆΈ"},
    {u"ж ё ї ґ", u"Ж Ё Ї Ґ"},
    {u"ǆ ÿ", u"Ǆ Ÿ"},
};

TEST(PosixCaseMap, WideTextMapsBothWays) {
  for (const CaseMapping& m : mappings) {
    std::u16string text = m.lower;
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_EQ(CharUpperBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
    EXPECT_EQ(text, m.upper);
    EXPECT_EQ(CharLowerBuffW(text.data(), static_cast<DWORD>(text.size())), text.size());
    EXPECT_EQ(text, m.lower);
    EXPECT_EQ(CharUpperW(text.data()), text.data());
    EXPECT_EQ(text, m.upper);
  }
  std::u16string final_sigma = u"ς";
  CharUpperBuffW(final_sigma.data(), 1);
  EXPECT_EQ(final_sigma, u"Σ");
  // The count bounds the work, not the terminator: with a count of 1 the second ą stays lower.
  std::u16string partial = u"ąą";
  CharUpperBuffW(partial.data(), 1);
  EXPECT_EQ(partial, u"Ąą");
  // A pointer argument that holds just a character value is taken as that character, and the
  // mapped one comes back in the same form.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(uintptr_t{u'ą'}))), uintptr_t{u'Ą'});
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerW(reinterpret_cast<LPWSTR>(uintptr_t{u'Σ'}))), uintptr_t{u'σ'});
}

TEST(PosixCaseMap, EightBitTextIsUtf8AndKeepsItsLength) {
  struct Case {
    std::string lower, upper;
  };
  const Case cases[] = {
      {"abc \xC4\x85\xC4\x8D\xC4\x99 \xCF\x83", "ABC \xC4\x84\xC4\x8C\xC4\x98 \xCE\xA3"},  // ąčę σ
      {"\xC4\x85\xFF\xC4", "\xC4\x84\xFF\xC4"},  // an ill-formed byte and a cut sequence stay
  };
  for (const Case& c : cases) {
    std::string text = c.lower;
    EXPECT_EQ(CharUpperBuffA(text.data(), static_cast<DWORD>(text.size())), text.size());
    EXPECT_EQ(text, c.upper);
    CharLowerA(text.data());
    EXPECT_EQ(text, c.lower);
  }
  std::string dotless = "\xC4\xB1";  // ı: its upper form I is shorter, so it stays
  CharUpperBuffA(dotless.data(), 2);
  EXPECT_EQ(dotless, "\xC4\xB1");
}

TEST(PosixCaseMap, CharacterTypesComeFromUnicodeCategories) {
  const std::u16string text = u"aĄ7 ,\t\x01σ\xFFFF";
  const WORD expected[] = {
      C1_DEFINED | C1_ALPHA | C1_LOWER | C1_XDIGIT,
      C1_DEFINED | C1_ALPHA | C1_UPPER,
      C1_DEFINED | C1_DIGIT | C1_XDIGIT,
      C1_DEFINED | C1_SPACE | C1_BLANK,
      C1_DEFINED | C1_PUNCT,
      C1_DEFINED | C1_SPACE | C1_BLANK | C1_CNTRL,
      C1_DEFINED | C1_CNTRL,
      C1_DEFINED | C1_ALPHA | C1_LOWER,
      0,
  };
  WORD types[9] = {};
  ASSERT_TRUE(GetStringTypeExW(0x0409, CT_CTYPE1, text.data(), static_cast<int>(text.size()), types));
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(types[i], expected[i]) << i;

  // The filler shows an entry left unwritten. Both bytes of Ą get the type of the whole character,
  // and the length -1 takes in the NUL, so four bytes give four results.
  WORD bytes[4] = {0xEEEE, 0xEEEE, 0xEEEE, 0xEEEE};
  ASSERT_TRUE(GetStringTypeExA(0x0409, CT_CTYPE1,
                               "\xC4\x84"
                               "a",
                               -1, bytes));  // Ą a NUL
  EXPECT_EQ(bytes[0], expected[1]);
  EXPECT_EQ(bytes[1], expected[1]);
  EXPECT_EQ(bytes[2], expected[0]);
  EXPECT_EQ(bytes[3], C1_DEFINED | C1_CNTRL);
  EXPECT_FALSE(GetStringTypeExW(0x0409, 2, text.data(), 1, types));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

}  // namespace
