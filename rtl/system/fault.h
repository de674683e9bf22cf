// The fault filter: hardware faults and other exceptions of the program turned into run-time errors.
#pragma once

#include <cstdint>

#include "arch/processor_fault.h"
#include "osapi.h"

namespace paramlab {

// Pending faults, a stack indexed by EXCEPTLEVEL (below MAXEXCEPTLEVEL): each has been taken by the
// filter and waits for JUMPTOHANDLEERRORFRAME to report it.
extern uint8_t EXCEPTLEVEL;
extern void* EXCEPTEIP[MAXEXCEPTLEVEL];
extern uint8_t EXCEPTERROR[MAXEXCEPTLEVEL];
extern bool RESETFPU[MAXEXCEPTLEVEL];
// The stack segment at entry: a fault on another one is not the program's.
extern uint16_t ENTRYSTACKSEGMENT;
// A fault was taken: the program may have left the heap broken or its lock held, so the exit
// that follows its report allocates and releases nothing.
extern bool FAULT_TAKEN;

// The filter, for the whole run: the process's unhandled-exception filter on every platform.
void INSTALL_EXCEPTION_HANDLERS();
void REMOVE_EXCEPTION_HANDLERS();
LONG WINAPI FAULT_FILTER(PEXCEPTION_POINTERS EXCEPTINFO);

// The run-time error of an exception code and whether the floating-point unit is reset before it
// is reported; 0 for an access violation, which depends on the instruction.
struct FAULT_MAPPING {
  uint8_t ERR;
  bool MUST_RESET_FPU;
};
FAULT_MAPPING MAP_EXCEPTION_CODE(DWORD code);
// The single floating-point exception code of an SSE trap that came as one for several, from the
// SSE control and status word at the fault.
DWORD SSE_TRAP_CODE(uint32_t sse_status);

}  // namespace paramlab

// The body of JUMPTOHANDLEERRORFRAME, given the frame pointer at the fault.
extern "C" [[noreturn]] void JUMPTOHANDLEERRORFRAME_BODY(void* fault_frame);
