// Process start-up and the exit path: the program frame, the module table, the entry's own routines.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// Program frame (system_init.cpp).
extern uint32_t __stklen;
extern char THOUSANDSEPARATOR;
extern char DECIMALSEPARATOR;

struct TINITFINALENTRY {
  TPROCEDURE INIT;
  TPROCEDURE FINAL;
};
constexpr int32_t MAXINITFINAL = 32;
struct TINITFINALTABLE {
  int32_t TABLECOUNT;
  int32_t INITCOUNT;
  TINITFINALENTRY PROCS[MAXINITFINAL];
};
extern TINITFINALTABLE INITFINAL;

// Start-up (system_init.cpp).
void SYSTEM_init();
void SYSINITSTDIO();
void SETUP_ARGUMENTS();
void RELEASE_ARGUMENTS();
uint32_t CHECKINITIALSTKLEN(uint32_t stklen);

// The exit path (system_exit.cpp).
void INTERNALEXIT();
void FINALIZEUNITS();
[[noreturn]] void SYSTEM_EXIT();

// The hand-over from the C++ start-up (main.cpp).
[[noreturn]] void _mainCRTStartup();

}  // namespace paramlab

// Called by the processor's entry before the body runs (entry.cpp).
extern "C" void EXE_ENTRY_PREPARE(uintptr_t stack_top);
