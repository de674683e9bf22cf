// The fault filter's processor part on 64-bit Windows: the walk of the faulting thread's frames by
// the system unwinder from the fault's context, and the stack the thread goes on with (the
// registers of a context are in fault_context.cpp).
#include "arch/exit_stack_windows.h"
#include "arch/fault_callers.h"
#include "arch/x86_64/frames_windows.h"
#include "error_numbers.h"

namespace paramlab {

namespace {

using namespace fault_stacks;

// The thread's own stack as its thread block records it: the bottom of its reservation (0x1478)
// and its top (8).
bool on_own_stack(uintptr_t rsp, uintptr_t& bottom, uintptr_t& top) {
  asm("movq %%gs:8, %0" : "=r"(top));
  asm("movq %%gs:0x1478, %0" : "=r"(bottom));
  return rsp >= bottom && rsp <= top;
}

// The frames of the fault: the walk from a copy of its context over the stack it ran on, so that
// the context the thread resumes with stays as it was. The faulting routine's own frame is noted
// for the report; where the walk cannot start, nothing is.
void note_walked_caller(uint8_t level, const CONTEXT& fault, uintptr_t low, uintptr_t high) {
  CONTEXT copy = fault;
  if (MadeFrame* first = WALK_FROM_CONTEXT(copy, low, high)) note_fault_walked_frame(level, first);
}

}  // namespace

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  const uintptr_t rsp = context.Rsp;
  if (ran_off_exit_stack(rsp)) error = run_error::stack_overflow;
  uintptr_t bottom = 0, top = 0;
  note_fault_caller(level, nullptr, nullptr);
  if (on_own_stack(rsp, bottom, top)) {
    note_walked_caller(level, context, bottom, top);
  } else if (inside(rsp, spare_stack, sizeof spare_stack)) {
    note_walked_caller(level, context, reinterpret_cast<uintptr_t>(spare_stack),
                       reinterpret_cast<uintptr_t>(spare_stack + sizeof spare_stack));
  } else if (inside(rsp, exit_stack, EXIT_STACK_SIZE)) {
    note_walked_caller(level, context, reinterpret_cast<uintptr_t>(exit_stack),
                       reinterpret_cast<uintptr_t>(exit_stack + EXIT_STACK_SIZE));
  } else {
    // A stack pointer on none of the thread's stacks may not be writable: the thread goes on on
    // the spare stack, and its frames are not walked.
    context.Rsp = reinterpret_cast<uintptr_t>(spare_stack + sizeof spare_stack);
    context.Rax = 0;
    return error;
  }
  if (error == run_error::stack_overflow) {
    // The frames stay where they are, for the report to read; the thread goes on elsewhere.
    char* stack_top = !on_exit_stack ? exit_stack_top() : nullptr;
    on_exit_stack = on_exit_stack || stack_top != nullptr;
    context.Rsp = reinterpret_cast<uintptr_t>(stack_top ? stack_top : spare_stack + sizeof spare_stack);
    context.Rax = 0;
    return error;
  }
  // The thread goes on where it faulted, as if the faulting instruction had called the resume.
  context.Rax = context.Rip;
  return error;
}

}  // namespace paramlab
