// The processor's part of the runtime: the entry, the floating-point set-up and the registers of a fault.
#pragma once

#include <cstdint>

#include "osapi.h"

// The entry (<processor>/entry_<system>.S): prepares the process, then calls program_main with a nil frame pointer.
extern "C" [[noreturn]] void EXE_ENTRY();

// The floating-point unit: the x87 control word every run starts from (x87.cpp), and SYSRESETFPU
// followed by the SSE control word where SSE exists (<processor>/fpu.cpp).
extern "C" void SYSRESETFPU();
extern "C" void SYSINITFPU();

// Entered (<processor>/fault_entry_<system>.S), instead of the faulting instruction, with the registers of
// the fault; never returns.
extern "C" void JUMPTOHANDLEERRORFRAME();

namespace paramlab {

// How many faults can be pending at once; the processor part keeps a record for each level.
constexpr uint8_t MAXEXCEPTLEVEL = 16;

// The registers of a context, the segment register of the running thread, and what the resumed
// thread knows of the frame at the fault (<processor>/fault_<system>.cpp).
uintptr_t CONTEXT_IP(const CONTEXT& context);
uintptr_t CONTEXT_SP(const CONTEXT& context);
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip);
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context);
void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment);
uint16_t CURRENT_STACK_SEGMENT();
// Called by the filter for the fault it just took as pending fault level, before it sends the
// thread to JUMPTOHANDLEERRORFRAME: notes what the report needs of the frame at the fault, and where
// the processor's system does not do so itself, moves a thread that has no stack to go on with
// to one that has room. Returns the error to report: the one given, or a stack overflow where the
// stack the runtime moved the thread to ran out.
uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context);
// The frame record the report of pending fault level starts from: its caller frame and return
// address go into record when they are known, otherwise the frame pointer at the fault is used.
void* FAULT_FRAME(uint8_t level, void* fault_frame, void* record[2]);
// Whether the instruction at P is a prefetch, which on some processors faults where it must not
// (x86_prefetch.cpp for both x86 processors, <processor>/fault_<system>.cpp elsewhere).
bool IS_PREFETCH(const void* P);

}  // namespace paramlab
