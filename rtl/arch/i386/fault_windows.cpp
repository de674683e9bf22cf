// The fault filter's processor part on 32-bit Windows: the stack a faulting thread goes on with (the
// registers and the caller of a function without a frame record are fault_context.cpp's).
#include "arch/exit_stack_windows.h"
#include "arch/fault_callers.h"
#include "arch/i386/fault_context.h"
#include "error_numbers.h"

namespace paramlab {

namespace {

using namespace fault_stacks;

// The thread's own stack as its thread block records it: the bottom of its reservation and its top.
bool on_own_stack(uintptr_t esp) {
  uintptr_t top, bottom;
  asm("movl %%fs:4, %0" : "=r"(top));
  asm("movl %%fs:0xE0C, %0" : "=r"(bottom));
  return esp >= bottom && esp <= top;
}

}  // namespace

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  const uintptr_t esp = context.Esp;
  if (ran_off_exit_stack(esp)) error = run_error::stack_overflow;
  const bool trusted = on_own_stack(esp) || inside(esp, spare_stack, sizeof spare_stack) ||
                       inside(esp, exit_stack, EXIT_STACK_SIZE);
  if (error == run_error::stack_overflow || !trusted) {
    // Its frames stay where they are; the report only reads them. A stack pointer on none of the
    // thread's stacks may not be writable: the thread goes on on the spare stack.
    note_fault_caller(level, nullptr, nullptr);
    char* top = error == run_error::stack_overflow && !on_exit_stack ? exit_stack_top() : nullptr;
    on_exit_stack = on_exit_stack || top != nullptr;
    context.Esp = reinterpret_cast<uintptr_t>(top ? top : spare_stack + sizeof spare_stack);
    return error;
  }
  note_frameless_caller(level, context);
  return error;
}

}  // namespace paramlab
