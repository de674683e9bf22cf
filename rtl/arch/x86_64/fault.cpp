// The fault filter's processor part on x86-64: the registers of a context, and the caller of the
// faulting function found through the unwind tables, so that one without a frame of its own still
// gives the backtrace from its caller.
#include <unwind.h>

#include "arch/arch.h"

namespace paramlab {

namespace {

// The caller of each pending fault's function: its frame pointer and the return address into it.
struct CallerRecord {
  void* frame;
  void* return_address;
};
CallerRecord fault_callers[MAXEXCEPTLEVEL];

struct Walk {
  uintptr_t fault_ip;
  bool at_fault = false;
  CallerRecord caller{nullptr, nullptr};
};

_Unwind_Reason_Code walk_step(_Unwind_Context* context, void* arg) {
  auto* walk = static_cast<Walk*>(arg);
  int before_instruction = 0;
  uintptr_t ip = _Unwind_GetIPInfo(context, &before_instruction);
  if (!walk->at_fault) {
    // The frame of the faulting function is reached through the signal frame, at the exact address.
    walk->at_fault = ip == walk->fault_ip && before_instruction;
    return _URC_NO_REASON;
  }
  walk->caller.return_address = reinterpret_cast<void*>(ip);
  walk->caller.frame = reinterpret_cast<void*>(_Unwind_GetGR(context, 6));  // rbp
  return _URC_END_OF_STACK;
}

}  // namespace

uintptr_t CONTEXT_IP(const CONTEXT& context) { return context.Rip; }
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip) { context.Rip = ip; }
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context) { return context.SegSs; }

void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment) { context.SegSs = segment; }

uint16_t CURRENT_STACK_SEGMENT() {
  uint16_t ss;
  asm("movw %%ss, %0" : "=r"(ss));
  return ss;
}

void PREPARE_FAULT_RESUME(uint8_t level, uint8_t, CONTEXT& context) {
  // The filter runs on the faulting thread, called from its signal frame: the unwind tables lead
  // from here through that frame to the faulting function and on to its caller.
  Walk walk{context.Rip};
  _Unwind_Backtrace(walk_step, &walk);
  fault_callers[level] = walk.caller;
  // After a stack overflow the Linux layer resumes the thread on a spare stack of its own.
}

void* FAULT_FRAME(uint8_t level, void* fault_frame, void* record[2]) {
  const CallerRecord& caller = fault_callers[level];
  if (!caller.return_address) return fault_frame;
  record[0] = caller.frame;
  record[1] = caller.return_address;
  return record;
}

}  // namespace paramlab
