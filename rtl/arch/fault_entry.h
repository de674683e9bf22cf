// Where the fault filter sends a faulting thread: the processor's own entry for each system
// (<processor>/fault_entry_<system>.S).
#pragma once

// Entered instead of the faulting instruction, with the registers of the fault; never returns.
extern "C" void JUMPTOHANDLEERRORFRAME();
