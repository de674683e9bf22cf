// The fault filter's processor part on i386 Linux: the caller of a faulting function without a frame
// record (fault_context.cpp); the layer moves a thread whose stack ran out to a stack of its own.
#include "arch/i386/fault_context.h"
#include "arch/processor_fault.h"

namespace paramlab {

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  // The unwinder is not asked: its first use allocates, and it takes a lock that the interrupted
  // code may hold.
  note_frameless_caller(level, context);
  // After a stack overflow the Linux layer resumes the thread on a stack of its own, and tells
  // the overflow of that stack itself.
  return error;
}

}  // namespace paramlab
