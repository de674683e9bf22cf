// The exit path: the exit procedures, the modules' finalisers, the standard files and the end of the process.
#pragma once

namespace paramlab {

void INTERNALEXIT();
void FINALIZEUNITS();
[[noreturn]] void SYSTEM_EXIT();

}  // namespace paramlab
