// Process start-up, the exit path, run-time errors and the report: the runtime's internal view.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// Program frame.
extern bool ISCONSOLE;
extern uint32_t __stklen;
extern int32_t ARGC;
extern char** ARGV;
extern char THOUSANDSEPARATOR;
extern char DECIMALSEPARATOR;
extern constinit thread_local uintptr_t STACKTOP;
extern constinit thread_local uintptr_t STACKLENGTH;
extern constinit thread_local uintptr_t STACKBOTTOM;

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

[[noreturn]] void _mainCRTStartup();
void SYSTEM_init();
void SYSINITSTDIO();
void INTERNALEXIT();
void FINALIZEUNITS();
[[noreturn]] void SYSTEM_EXIT();
void SETUP_ARGUMENTS();
void RELEASE_ARGUMENTS();
uint32_t CHECKINITIALSTKLEN(uint32_t stklen);
void INSTALL_EXCEPTION_HANDLERS();
void REMOVE_EXCEPTION_HANDLERS();

// Run-time errors.
extern uint16_t ERRORCODE;
extern void* ERRORADDR;
extern void* ERRORBASE;
extern bool STACKERROR;
// The frame pointer at the fault being reported (none: the highest address): the walk of its frames
// may run on a spare stack elsewhere.
extern uintptr_t FAULTSTACKLOW;

[[noreturn]] void HANDLEERRORFRAME(int32_t ERRNO, void* FRAME);
[[noreturn]] void DOUNHANDLEDEXCEPTION();
// The exit code of run-time error number: its low 8 bits, or 255 where those are 0.
uint8_t ERROR_EXIT_CODE(uint32_t number);

inline void* GET_CALLER_FRAME(void* frame) { return frame ? static_cast<void**>(frame)[0] : nullptr; }
inline void* GET_CALLER_ADDR(void* frame) { return frame ? static_cast<void**>(frame)[1] : nullptr; }

// The report.
ShortString HEXSTR(uintptr_t value, uint8_t count);
ShortString ADDRESS_HEX(void* address);
ShortString SYSBACKTRACESTR(void* ADDR);
void DUMP_STACK(TEXTREC& F, void* BP);
void WRITE_ERROR_REPORT();

}  // namespace paramlab

// The per-processor entry: prepares the process, then calls program_main with a nil frame pointer.
extern "C" [[noreturn]] void EXE_ENTRY();
extern "C" void EXE_ENTRY_PREPARE(uintptr_t stack_top);
extern "C" void SYSRESETFPU();
extern "C" void SYSINITFPU();  // SYSRESETFPU, and the SSE control word where SSE exists
