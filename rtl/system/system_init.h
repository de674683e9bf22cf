// Process start-up: the program frame, the module table, the standard files and the arguments of the run.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// Program frame.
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

// Start-up.
void SYSTEM_init();
void SYSINITSTDIO();
void SETUP_ARGUMENTS();
void RELEASE_ARGUMENTS();
uint32_t CHECKINITIALSTKLEN(uint32_t stklen);

}  // namespace paramlab
