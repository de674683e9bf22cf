// The Linux layer's locale: the thread's locale number and the number separators of the C locale.
#include <gtest/gtest.h>

#include <string>

#include "osapi.h"

namespace {

// Checks the number separators that GetLocaleInfoA returns: first its sizes and errors for the
// thread's locale, then the values for particular locales. Sizes include the NUL, so "." counts as
// 2. The first test expects the separators of 0x0409, which the last test confirms as the thread's
// locale.
TEST(PosixLocale, AnswersSeparatorsAsWindowsSizesThem) {
  struct Case {
    const char* name;
    LCTYPE type;
    int capacity;
    int result;
    std::string text;  // when the result is the whole value
    DWORD error;       // when the result is 0
  };
  const Case cases[] = {
      {"decimal separator", LOCALE_SDECIMAL, 8, 2, ".", 0},
      {"thousands separator where C has none", LOCALE_STHOUSAND, 8, 2, ",", 0},
      {"without user overrides", LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, 8, 2, ".", 0},
      {"exact fit", LOCALE_SDECIMAL, 2, 2, ".", 0},
      {"capacity 0 gives the size", LOCALE_SDECIMAL, 0, 2, "", 0},
      {"too small", LOCALE_SDECIMAL, 1, 0, "", ERROR_INSUFFICIENT_BUFFER},
      {"another type", 0x3 /* LOCALE_SLANGUAGE */, 8, 0, "", ERROR_INVALID_PARAMETER},
      {"negative capacity", LOCALE_SDECIMAL, -1, 0, "", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seven marks and a NUL, so the buffer is a valid string even if the call writes nothing.
    char buffer[8] = "#######";
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), c.type, buffer, c.capacity), c.result);
    if (c.result == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Rows with no text check only the result, not what is in the buffer.
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(buffer), c.text);
    }
  }
}

TEST(PosixLocale, AnswersForTheLocaleAskedAbout) {
  struct Case {
    LCID locale;
    const char* decimal;  // null: the locale is unknown
    const char* thousands;
  };
  // 0x10407 is 0x0407 with a 1 above the low 16 bits, and it has to give the same answers.
  // "\xC2\xA0" is a no-break space in UTF-8, two bytes long.
  const Case cases[] = {
      {0x0409, ".", ","},         {0x0400, ".", ","},         {0x0800, ".", ","},
      {0x0407, ",", "."},         {0x0408, ",", "."},         {0x0427, ",", "\xC2\xA0"},
      {0x040C, ",", "\xC2\xA0"},  {0x0809, ".", ","},         {0x10407, ",", "."},  // a sort order of German
      {0x0436, nullptr, nullptr}, {0x1234, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    char decimal[8] = "#######", thousands[8] = "#######";
    SetLastError(0);
    int got = GetLocaleInfoA(c.locale, LOCALE_SDECIMAL, decimal, sizeof decimal);
    GetLocaleInfoA(c.locale, LOCALE_STHOUSAND, thousands, sizeof thousands);
    if (!c.decimal) {
      EXPECT_EQ(got, 0);
      // Read after both queries, so the number is the one that stands once the thousands query has
      // run too.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      continue;
    }
    // One byte of separator and the NUL make 2.
    EXPECT_EQ(got, static_cast<int>(std::string(c.decimal).size()) + 1);
    EXPECT_EQ(std::string(decimal), c.decimal);
    EXPECT_EQ(std::string(thousands), c.thousands);
  }
}

TEST(PosixLocale, ThreadLocaleIsEnglishUnitedStates) { EXPECT_EQ(GetThreadLocale(), 0x0409u); }

}  // namespace
