// The positioning function that SETUPPROCVARS finds: the system's 64-bit one, or none.
#pragma once

#include "osapi.h"

namespace paramlab {

// SetFilePointerEx where the system has it; null, positions go through SetFilePointer's 32 bits.
extern decltype(&SetFilePointerEx) SETFILEPOINTEREX;

}  // namespace paramlab
