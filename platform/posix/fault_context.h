// What the fault handling reads from and writes into a signal frame, per processor
// (fault_<processor>.cpp): the registers as a CONTEXT, the stack pointer, and what the fault was.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "posix_winapi.h"

namespace posix_layer {

void context_from(const ucontext_t* uc, CONTEXT& c);
void context_to(const CONTEXT& c, ucontext_t* uc);
uintptr_t context_stack_pointer(const CONTEXT& c);
void set_context_stack_pointer(CONTEXT& c, uintptr_t sp);
uintptr_t context_instruction_pointer(const CONTEXT& c);

// Clears what the interrupted code may have left set that would make the handler's own accesses
// fault (the alignment-check flag on x86-64); the kernel clears the direction flag itself.
void clear_inherited_flags();

// Whether an invalid floating-point operation over- or underran the register stack.
bool float_stack_fault(const ucontext_t* uc);
// Whether the access that faulted read (0), wrote (1) or fetched an instruction (8).
ULONG_PTR access_kind(const ucontext_t* uc);
// Whether a protection fault the kernel raised itself (SIGSEGV with SI_KERNEL) stopped at an
// instruction that only the system may run. Reads the instruction without faulting.
bool at_privileged_instruction(const ucontext_t* uc);

}  // namespace posix_layer
