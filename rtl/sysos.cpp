// Mapping the system's error numbers into the result code of text operations.
#include "sysfile.h"

namespace paramlab {

constinit thread_local int32_t ERRNO = 0;

void ERRNO2INOUTRES() {
  uint32_t e = static_cast<uint32_t>(ERRNO);
  uint16_t code;
  if (e >= 19 && e <= 31) {
    code = static_cast<uint16_t>(e + 131);  // write-protect .. general failure: 150 .. 162
  } else if (e == 32 || e == 145 || e == 183) {
    code = 5;  // sharing violation, directory not empty, already exists: access denied
  } else {
    code = static_cast<uint16_t>(e);
  }
  INOUTRES = code;
  ERRNO = 0;
}

}  // namespace paramlab
