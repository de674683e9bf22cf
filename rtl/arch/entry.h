// The process's entry, the processor's own for each system (<processor>/entry_<system>.S).
#pragma once

// Prepares the process (EXE_ENTRY_PREPARE), then calls program_main with a nil frame pointer.
extern "C" [[noreturn]] void EXE_ENTRY();
