// What both i386 systems' fault parts share beyond the context's registers (fault_context.cpp): the
// caller of a faulting function that keeps no frame record of its own.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace paramlab {

// Notes for the report the caller of the function that faulted at level (note_fault_caller) where
// that function keeps no frame record of its own (the compiler leaves leaf functions without one),
// so that the backtrace still begins with that caller; otherwise forgets any caller of the level,
// and the fault's own frame record stands. Reads the stack only through ReadProcessMemory.
void note_frameless_caller(uint8_t level, const CONTEXT& context);

}  // namespace paramlab
