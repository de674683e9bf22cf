// The frames of 64-bit Windows, made from the system unwinder's steps: the walk from a context.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace paramlab {

// A frame made from one step of the unwinder: the caller's, the return address, and the place of
// the return address on the stack.
struct MadeFrame {
  MadeFrame* caller;
  void* return_address;
  uintptr_t place;
};

// Walks the stack from context (the registers of a routine running on the stack [low, high)), one
// unwinder step a frame, and makes a frame for each routine the walk leaves: the first is the
// routine of context itself, the last the routine that EXE_ENTRY called, or the last one the walk
// could leave. The frames lie in a ring of static tables, so that nothing is allocated: a fault
// filter may call this. Returns nullptr where not even the first step could be made.
MadeFrame* WALK_FROM_CONTEXT(CONTEXT& context, uintptr_t low, uintptr_t high);

}  // namespace paramlab
