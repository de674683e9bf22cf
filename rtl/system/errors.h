// Run-time errors: the error being reported, where it happened, and the routines that raise it.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

extern uint16_t ERRORCODE;
extern void* ERRORADDR;
extern void* ERRORBASE;
extern bool STACKERROR;

[[noreturn]] void HANDLEERRORFRAME(int32_t ERRNO, void* FRAME);
[[noreturn]] void DOUNHANDLEDEXCEPTION();
// The exit code of run-time error number: its low 8 bits, or 255 where those are 0.
uint8_t ERROR_EXIT_CODE(uint32_t number);

// A frame record: the caller's frame, then the return address into the caller (arch/frames.h).
inline void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }
inline void* GET_CALLER_ADDR(void* frame) { return frame ? static_cast<void**>(frame)[1] : nullptr; }

}  // namespace paramlab
