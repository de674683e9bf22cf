// The line-information back trace: the module LINEINFO and its look-ups.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// True while the program's executable is open and holds line information.
extern bool OPENED;

// The address of the faulting instruction when the pending error is a fault, else nil: a report
// line for it names the statement of that instruction, not the statement before it.
extern void* FAULTADDR;

void LINEINFO_init();
void LINEINFO_finalize();

// A report line with what the line information knows of ADDR; on the first look-up that cannot
// open the line information, SYSBACKTRACESTR takes over for the rest of the run.
ShortString STABBACKTRACESTR(void* ADDR);

// The function, source file and line of a return address; false when the executable cannot be
// opened or holds no line information. Empty strings and line 0 mean unknown.
bool GETLINEINFO(uintptr_t ADDR, ShortString& FUNC, ShortString& SOURCE, int32_t& LINE);

}  // namespace paramlab
