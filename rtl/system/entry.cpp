// The process entry: marks a console program, prepares the process and hands over to the body.
#include "arch/fpu.h"
#include "arch/processor_fault.h"
#include "failure.h"
#include "fault.h"
#include "osapi.h"
#include "system_exit.h"

// Called by the processor's entry before the body runs.
extern "C" void EXE_ENTRY_PREPARE(uintptr_t stack_top) {
  paramlab::ENTRYSTACKSEGMENT = paramlab::CURRENT_STACK_SEGMENT();
  paramlab::INSTALL_EXCEPTION_HANDLERS();
  paramlab::STACKTOP() = stack_top;
  paramlab::MAINTHREADVARS = &paramlab::thread_vars();
  SYSRESETFPU();
}

// EXE_ENTRY ends with SYSTEM_EXIT should the body ever return.
extern "C" [[noreturn]] void EXE_ENTRY_RETURNED() { paramlab::SYSTEM_EXIT(); }
