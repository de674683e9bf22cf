// The process entry: marks a console program, prepares the process and hands over to the body.
#include "osapi.h"
#include "system.h"

namespace paramlab {

namespace {

// Faults keep the system's default action until the runtime translates them into run-time errors.
LONG WINAPI SYSTEM_EXCEPTION_FILTER(PEXCEPTION_POINTERS) { return 0; }

}  // namespace

void INSTALL_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(SYSTEM_EXCEPTION_FILTER); }
void REMOVE_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(nullptr); }

}  // namespace paramlab

extern "C" void EXE_ENTRY_PREPARE(uintptr_t stack_top) {
  paramlab::INSTALL_EXCEPTION_HANDLERS();
  paramlab::STACKTOP = stack_top;
  SYSRESETFPU();
}

// EXE_ENTRY ends with SYSTEM_EXIT should the body ever return.
extern "C" [[noreturn]] void EXE_ENTRY_RETURNED() { paramlab::SYSTEM_EXIT(); }
