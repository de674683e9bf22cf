// The registers of an x86-64 fault's context, for the fault filter on both systems: the context
// record names them alike (the system's own on Windows, the layer's on Linux), and the running
// thread's stack segment is read the same way.
#include "arch/processor_fault.h"

namespace paramlab {

uintptr_t CONTEXT_IP(const CONTEXT& context) { return context.Rip; }
uintptr_t CONTEXT_SP(const CONTEXT& context) { return context.Rsp; }
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip) { context.Rip = ip; }
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context) { return context.SegSs; }
uint32_t CONTEXT_SSE_STATUS(const CONTEXT& context) { return context.MxCsr; }
void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment) { context.SegSs = segment; }

uint16_t CURRENT_STACK_SEGMENT() {
  uint16_t ss;
  asm("movw %%ss, %0" : "=r"(ss));
  return ss;
}

}  // namespace paramlab
