// The system's last error number, and its mapping into the result code of text operations.
#pragma once

#include <cstdint>

namespace paramlab {

extern constinit thread_local int32_t ERRNO;

// Sets INOUTRES from ERRNO, then ERRNO to 0.
void ERRNO2INOUTRES();

}  // namespace paramlab
