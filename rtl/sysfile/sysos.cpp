// Mapping the system's error numbers into the result code of text operations.
#include "sysos.h"

#include "error_numbers.h"
#include "osapi.h"
#include "textrec.h"

namespace paramlab {

// The device errors keep their order, each moved up to its own result code.
static_assert(io_result::hardware_failure - io_result::disk_write_protected == ERROR_GEN_FAILURE - ERROR_WRITE_PROTECT);

void ERRNO2INOUTRES() {
  uint32_t e = static_cast<uint32_t>(ERRNO());
  uint16_t code;
  if (e >= ERROR_WRITE_PROTECT && e <= ERROR_GEN_FAILURE) {
    code = static_cast<uint16_t>(e - ERROR_WRITE_PROTECT + io_result::disk_write_protected);
  } else if (e == ERROR_SHARING_VIOLATION || e == ERROR_DIR_NOT_EMPTY || e == ERROR_ALREADY_EXISTS) {
    code = io_result::access_denied;
  } else {
    code = static_cast<uint16_t>(e);
  }
  INOUTRES() = code;
  ERRNO() = 0;
}

}  // namespace paramlab
