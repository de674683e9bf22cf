// On Windows a wide token that is not ASCII reaches the number syntax through the system's
// conversion to the ANSI code page, which gives the closest character where a unit has none of
// its own: full-width digits read as digits, a letter with a mark as the letter.
#include <gtest/gtest.h>

#include <string>

#include "osapi.h"
#include "rtl_env.h"
#include "text/text_readnum.h"

namespace paramlab {
namespace {

TEST(NumberBestFit, WideTokensNarrowToTheClosestCharacters) {
  if (GetACP() != 1252) GTEST_SKIP() << "the examples are those of code page 1252; this system's is " << GetACP();
  testing::bind_runtime_conversions();
  const struct {
    std::u16string token;
    int32_t value;
  } cases[] = {
      {u"\uFF11\uFF12", 12},  // full-width 1 and 2
      {u"-\uFF17", -7},
      {u"$1\u0105", 26},  // a with ogonek: $1a
  };
  for (const auto& c : cases) {
    int32_t code = -1;
    EXPECT_EQ(val_sint_wide(4, c.token.data(), static_cast<int32_t>(c.token.size()), code), c.value);
    EXPECT_EQ(code, 0);
  }
}

}  // namespace
}  // namespace paramlab
