// The mapping of the system's last error number (ERRNO) into the result code of text operations.
#pragma once

#include <cstdint>

#include "thread_vars.h"

namespace paramlab {

// Sets INOUTRES from ERRNO, then ERRNO to 0.
void ERRNO2INOUTRES();

}  // namespace paramlab
