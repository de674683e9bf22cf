// The frames the report walks: how a routine names its own frame, and where a frame lies on the stack.
#pragma once

#include <cstdint>

namespace paramlab {

// A frame, as the report and the error routines use it: a record of two words, the caller's frame
// and the return address into the caller (GET_CALLER_FRAME, GET_CALLER_ADDR). Where the processor's
// system keeps such records on the stack they are the stack's own (frame_records.cpp); where it
// does not, the system's unwinder walks the stack and the records are made from its steps
// (<processor>/frames_<system>.cpp).

// The frame of the routine that calls this one. Never inlined: it is the call that marks the routine.
[[gnu::noinline]] void* CALLING_FRAME();
// Where a frame lies on the stack: below this place are the frames of the routines it called, and
// the frame address of a routine still running compares with it as with its callers' frames.
uintptr_t FRAME_PLACE(void* frame);
// Whether the walk made the frame itself, from the unwinder's steps: it is readable as it is.
bool MADE_FRAME(const void* frame);

}  // namespace paramlab
