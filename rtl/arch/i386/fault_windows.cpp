// The fault filter's processor part on i386: the registers of a context, and the caller of a faulting
// function that keeps no frame record of its own (the compiler leaves leaf functions without one),
// so that the report's backtrace still begins with that caller.
#include <cstring>

#include "arch/fault_callers.h"
#include "arch/exit_stack_windows.h"
#include "error_numbers.h"

namespace paramlab {

namespace {

using namespace fault_stacks;

// The target of the direct call (0xE8 and a 32-bit displacement) that ends right before address.
bool direct_call_target(uintptr_t address, uintptr_t& target) {
  uint8_t call[5];
  if (address < 5 || !read_fault_memory(address - 5, call, sizeof call) || call[0] != 0xE8) return false;
  int32_t displacement;
  std::memcpy(&displacement, call + 1, 4);
  target = address + static_cast<uint32_t>(displacement);
  return true;
}

// The thread's own stack as its thread block records it: the bottom of its reservation and its top.
bool on_own_stack(uintptr_t esp) {
  uintptr_t top, bottom;
  asm("movl %%fs:4, %0" : "=r"(top));
  asm("movl %%fs:0xE0C, %0" : "=r"(bottom));
  return esp >= bottom && esp <= top;
}

}  // namespace

uintptr_t CONTEXT_IP(const CONTEXT& context) { return context.Eip; }
uintptr_t CONTEXT_SP(const CONTEXT& context) { return context.Esp; }
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip) { context.Eip = ip; }
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context) { return static_cast<uint16_t>(context.SegSs); }

uint32_t CONTEXT_SSE_STATUS(const CONTEXT& context) {
  // The extended registers are the processor's save area, MXCSR at byte 24.
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS) return 0;
  uint32_t mxcsr;
  std::memcpy(&mxcsr, context.ExtendedRegisters + 24, sizeof mxcsr);
  return mxcsr;
}

void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment) { context.SegSs = segment; }

uint16_t CURRENT_STACK_SEGMENT() {
  uint16_t ss;
  asm("movw %%ss, %0" : "=r"(ss));
  return ss;
}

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
  // A function with a frame of its own keeps only its own data between the stack pointer and its
  // frame pointer. One without keeps its return address there, above at most its saved registers
  // and locals: the first word that returns from a direct call of a function starting at or before
  // the fault is taken for it. Every read goes through ReadProcessMemory, so none can fault.
  note_fault_caller(level, nullptr, nullptr);
  const uintptr_t ip = context.Eip;
  for (uintptr_t slot = context.Esp, k = 0; k < 64; slot += 4, ++k) {
    if (context.Ebp != 0 && slot >= context.Ebp) break;
    uint32_t word = 0;
    uintptr_t target = 0;
    if (!read_fault_memory(slot, &word, sizeof word)) break;
    if (direct_call_target(word, target) && target <= ip && ip - target < 0x10000) {
      note_fault_caller(level, reinterpret_cast<void*>(static_cast<uintptr_t>(context.Ebp)),
                        reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
      return error;
    }
  }
  return error;
}

}  // namespace paramlab
