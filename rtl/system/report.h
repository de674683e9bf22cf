// The run-time error report: its lines, the walk of the frames, and the plain line of an address.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// The stack pointer at the fault being reported (none: the highest address): the walk of its frames
// may run on a spare stack elsewhere.
extern uintptr_t FAULTSTACKLOW;

ShortString HEXSTR(uintptr_t value, uint8_t count);
ShortString ADDRESS_HEX(void* address);
// The report line of an address that nothing more is known of: "  $" and its digits.
ShortString SYSBACKTRACESTR(void* ADDR);
void DUMP_STACK(TEXTREC& F, void* BP);
void WRITE_ERROR_REPORT();
// True while the report is being written, and while its dump runs in its catching frame: a fault
// then, or an error outside the dump, ends the run with what was written and the first error's
// exit code; an error inside the dump ends the dump alone.
extern bool REPORTING;
extern bool DUMPING;
[[noreturn]] void END_CUT_REPORT();

}  // namespace paramlab
