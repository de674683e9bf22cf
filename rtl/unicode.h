// The wide system functions the runtime reaches the system through, bound at start-up.
#pragma once

#include "osapi.h"

namespace paramlab {

extern decltype(&WriteConsoleW) WRITECONSOLEW;
extern decltype(&ReadConsoleW) READCONSOLEW;
extern decltype(&MultiByteToWideChar) MULTIBYTETOWIDECHAR;
extern decltype(&WideCharToMultiByte) WIDECHARTOMULTIBYTE;

// Binds the variables above from the system; ends the program with run_error::no_wide_functions when one is missing.
void LOADUNICODEAPI();

}  // namespace paramlab
