// The Linux layer's locale: the thread's locale number and the number separators of the C locale.
#include <gtest/gtest.h>

#include <string>

#include "osapi.h"

namespace {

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
    char buffer[8] = "#######";
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), c.type, buffer, c.capacity), c.result);
    if (c.result == 0) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(buffer), c.text);
    }
  }
}

TEST(PosixLocale, ThreadLocaleIsEnglishUnitedStates) { EXPECT_EQ(GetThreadLocale(), 0x0409u); }

}  // namespace
