// The report line of an address with what the line information knows of it.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// The report line: "  $" and the address, then what is known of function, line and source.
ShortString FORMAT_LINEINFO(void* ADDR, const ShortString& FUNC, const ShortString& SOURCE, int32_t LINE);

}  // namespace paramlab
