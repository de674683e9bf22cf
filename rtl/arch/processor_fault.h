// What the fault filter asks of the processor: the registers of a context, and resuming a faulting thread
// (<processor>/fault_<system>.cpp; the registers in <processor>/fault_context.cpp where both systems
// of the processor read them alike).
#pragma once

#include <cstdint>

#include "osapi.h"

namespace paramlab {

// How many faults can be pending at once; the processor part keeps a record for each level.
constexpr uint8_t MAXEXCEPTLEVEL = 16;

// The registers of a context, the segment register of the running thread, and what the resumed
// thread knows of the frame at the fault.
uintptr_t CONTEXT_IP(const CONTEXT& context);
uintptr_t CONTEXT_SP(const CONTEXT& context);
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip);
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context);
void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment);
uint16_t CURRENT_STACK_SEGMENT();
// The SSE control and status word at the fault (its flags say which exception an SSE trap was),
// 0 where the processor has none or the context does not hold it.
uint32_t CONTEXT_SSE_STATUS(const CONTEXT& context);
// Called by the filter for the fault it just took as pending fault level, before it sends the
// thread to JUMPTOHANDLEERRORFRAME: notes what the report needs of the frame at the fault, and where
// the processor's system does not do so itself, moves a thread that has no stack to go on with
// to one that has room. Returns the error to report: the one given, or a stack overflow where the
// stack the runtime moved the thread to ran out.
uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context);

}  // namespace paramlab
