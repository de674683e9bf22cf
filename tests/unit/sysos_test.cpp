// Mapping system error numbers into result codes.
#include <gtest/gtest.h>

#include "sysfile.h"

namespace paramlab {
namespace {

TEST(Errno2InOutRes, MapsTheTable) {
  const struct { int32_t errno_value; uint16_t inoutres; } cases[] = {
      {2, 2},     {3, 3},      {5, 5},   {6, 6},   {18, 18}, {19, 150}, {25, 156}, {31, 162},
      {32, 5},    {33, 33},    {109, 109}, {145, 5}, {183, 5}, {1113, 1113}, {65536 + 7, 7}, {-1, 0xFFFF},
  };
  for (const auto& c : cases) {
    ERRNO = c.errno_value;
    INOUTRES = 0;
    ERRNO2INOUTRES();
    EXPECT_EQ(INOUTRES, c.inoutres) << "errno " << c.errno_value;
    EXPECT_EQ(ERRNO, 0);
  }
  INOUTRES = 0;
}

}  // namespace
}  // namespace paramlab
