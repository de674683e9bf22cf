// Mapping system error numbers into result codes.
#include <gtest/gtest.h>

#include "error_numbers.h"
#include "osapi.h"
#include "sysfile/sysos.h"
#include "textrec.h"

namespace paramlab {
namespace {

TEST(Errno2InOutRes, MapsTheTable) {
  // Beside the named numbers, values the table leaves as they are: below, between and above them.
  const struct {
    int32_t errno_value;
    uint16_t inoutres;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, io_result::file_not_found},
      {ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND},
      {ERROR_ACCESS_DENIED, io_result::access_denied},
      {ERROR_INVALID_HANDLE, ERROR_INVALID_HANDLE},
      {18, 18},
      {ERROR_WRITE_PROTECT, io_result::disk_write_protected},
      {ERROR_SEEK, io_result::disk_seek_error},
      {ERROR_GEN_FAILURE, io_result::hardware_failure},
      {ERROR_SHARING_VIOLATION, io_result::access_denied},
      {33, 33},
      {ERROR_BROKEN_PIPE, ERROR_BROKEN_PIPE},
      {ERROR_DIR_NOT_EMPTY, io_result::access_denied},
      {ERROR_ALREADY_EXISTS, io_result::access_denied},
      {ERROR_NO_UNICODE_TRANSLATION, ERROR_NO_UNICODE_TRANSLATION},
      {65536 + 7, 7},
      {-1, 0xFFFF},
  };
  for (const auto& c : cases) {
    ERRNO() = c.errno_value;
    INOUTRES() = 0;
    ERRNO2INOUTRES();
    EXPECT_EQ(INOUTRES(), c.inoutres) << "errno " << c.errno_value;
    EXPECT_EQ(ERRNO(), 0);
  }
  INOUTRES() = 0;
}

}  // namespace
}  // namespace paramlab
