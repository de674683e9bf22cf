// The fault filter's processor part on i386 that both systems share: the registers of a context (the
// layer's CONTEXT on Linux has the fields of the system's own), and the caller of a faulting function
// that keeps no frame record. Everything here runs in the fault's handling: it reads memory only
// through ReadProcessMemory, allocates nothing and takes no lock.
#include "arch/i386/fault_context.h"

#include <cstring>

#include "arch/fault_callers.h"

namespace paramlab {

namespace {

// The target of the direct call (0xE8 and a 32-bit displacement) that ends right before address.
bool direct_call_target(uintptr_t address, uintptr_t& target) {
  uint8_t call[5];
  if (address < 5 || !read_fault_memory(address - 5, call, sizeof call) || call[0] != 0xE8) return false;
  int32_t displacement;
  std::memcpy(&displacement, call + 1, 4);
  target = address + static_cast<uint32_t>(displacement);
  return true;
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

void note_frameless_caller(uint8_t level, const CONTEXT& context) {
  // A function with a frame of its own keeps only its own data between the stack pointer and its
  // frame pointer. One without keeps its return address there, above at most its saved registers
  // and locals: the first word that returns from a direct call of a function starting at or before
  // the fault is taken for it. Every read goes through ReadProcessMemory, so none can fault (the
  // stack pointer of a stack that ran out may lie past its end).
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
      return;
    }
  }
}

}  // namespace paramlab
