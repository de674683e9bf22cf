// The frames of a processor whose code keeps a frame record on the stack in every routine: the walk
// reads the stack's own records.
#include "arch/frames.h"

namespace paramlab {

void* CALLING_FRAME() { return static_cast<void**>(__builtin_frame_address(0))[0]; }

uintptr_t FRAME_PLACE(void* frame) { return reinterpret_cast<uintptr_t>(frame); }

bool MADE_FRAME(const void*) { return false; }

}  // namespace paramlab
