// The fault filter's processor part on 64-bit ARM: the registers of a context, and the caller of a
// faulting function that keeps no frame record of its own, so that the report's backtrace still
// begins with that caller. Everything here runs in the signal handler: it reads memory only
// through ReadProcessMemory, allocates nothing and takes no lock.
#include <cstring>

#include "arch/fault_callers.h"
#include "arch/prefetch.h"

namespace paramlab {

namespace {

// The target of the direct call (bl, a 26-bit word displacement) that ends right before address.
bool direct_call_target(uintptr_t address, uintptr_t& target) {
  uint32_t call;
  if (address < 4 || address % 4 != 0 || !read_fault_memory(address - 4, &call, sizeof call)) return false;
  if ((call & 0xFC000000u) != 0x94000000u) return false;
  const auto displacement = static_cast<int32_t>(call << 6) >> 6;  // sign-extended, in words
  target = address - 4 + static_cast<uintptr_t>(static_cast<intptr_t>(displacement) * 4);
  return true;
}

}  // namespace

uintptr_t CONTEXT_IP(const CONTEXT& context) { return context.Pc; }
uintptr_t CONTEXT_SP(const CONTEXT& context) { return context.Sp; }
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip) { context.Pc = ip; }

// The processor has no segment registers: every thread's stack lies in the one address space, so
// the filter's stack-segment test has nothing to compare, and both sides answer 0.
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT&) { return 0; }
uint32_t CONTEXT_SSE_STATUS(const CONTEXT&) { return 0; }
void SET_CONTEXT_STACK_SEGMENT(CONTEXT&, uint16_t) {}
uint16_t CURRENT_STACK_SEGMENT() { return 0; }

// No prefetch of this processor faults: a prefetch of memory that is not there does nothing.
bool IS_PREFETCH(const void*) { return false; }

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  // A function with a frame record of its own has the return address into its caller in that
  // record, where the frame pointer points; the link register then holds that same address, or
  // one inside the function itself, from a call it made. A function without one leaves the frame
  // pointer at its caller's record and its return address in the link register only: a return
  // address other than the record's, from a direct call of a function starting at or before the
  // fault, is taken for it (never one that lies between that start and the fault, which is inside
  // the faulting function). Every read goes through ReadProcessMemory, so none can fault. The
  // unwinder is not asked: its first use allocates, and it takes a lock that the interrupted code
  // may hold.
  note_fault_caller(level, nullptr, nullptr);
  const uintptr_t ip = context.Pc, lr = context.Lr;
  uint64_t recorded = 0;
  if (context.Fp != 0 && read_fault_memory(context.Fp + 8, &recorded, sizeof recorded) && recorded == lr) return error;
  uintptr_t target = 0;
  if (direct_call_target(lr, target) && target <= ip && ip - target < 0x10000 && !(target < lr && lr <= ip)) {
    note_fault_caller(level, reinterpret_cast<void*>(context.Fp), reinterpret_cast<void*>(lr));
  }
  // After a stack overflow the Linux layer resumes the thread on a stack of its own, and tells
  // the overflow of that stack itself.
  return error;
}

}  // namespace paramlab
