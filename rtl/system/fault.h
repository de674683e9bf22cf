// The fault filter: hardware faults and other exceptions of the program turned into run-time errors.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace paramlab {

// Pending faults, a stack indexed by EXCEPTLEVEL: each has been taken by the filter and waits for
// JUMPTOHANDLEERRORFRAME to report it.
constexpr uint8_t MAXEXCEPTLEVEL = 16;
extern uint8_t EXCEPTLEVEL;
extern void* EXCEPTEIP[MAXEXCEPTLEVEL];
extern uint8_t EXCEPTERROR[MAXEXCEPTLEVEL];
extern bool RESETFPU[MAXEXCEPTLEVEL];
// The stack segment at entry: a fault on another one is not the program's.
extern uint16_t ENTRYSTACKSEGMENT;

LONG WINAPI SYSWIN32_I386_EXCEPTION_HANDLER(PEXCEPTION_POINTERS EXCEPTINFO);
// Whether the instruction at P is a prefetch (which on some processors faults where it must not).
bool IS_PREFETCH(const void* P);

// The run-time error of an exception code and whether the floating-point unit is reset before it
// is reported; 0 for an access violation, which depends on the instruction.
struct FAULT_MAPPING {
  uint8_t ERR;
  bool MUST_RESET_FPU;
};
FAULT_MAPPING MAP_EXCEPTION_CODE(DWORD code);

// Per processor: the registers of a context, the segment register of the running thread, and what
// the resumed thread knows of the frame at the fault.
uintptr_t CONTEXT_IP(const CONTEXT& context);
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip);
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context);
void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment);
uint16_t CURRENT_STACK_SEGMENT();
// Called by the filter for the fault it just took as pending fault level, before it sends the
// thread to JUMPTOHANDLEERRORFRAME: notes what the report needs of the frame at the fault, and where
// the processor's system does not do so itself, moves a thread whose stack ran out to a spare one.
void PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context);
// The frame record the report of pending fault level starts from: its caller frame and return
// address go into record when they are known, otherwise the frame pointer at the fault is used.
void* FAULT_FRAME(uint8_t level, void* fault_frame, void* record[2]);

}  // namespace paramlab

// Entered, instead of the faulting instruction, with the registers of the fault; never returns.
extern "C" void JUMPTOHANDLEERRORFRAME();
// Its body, given the frame pointer at the fault.
extern "C" [[noreturn]] void JUMPTOHANDLEERRORFRAME_BODY(void* fault_frame);
