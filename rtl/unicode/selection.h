// The wide system functions the runtime reaches the system through, bound once at start-up.
#pragma once

#include "osapi.h"

namespace paramlab {

// The function variables, one a line of wide_functions.inc: each has the type of the system function
// it is named after.
#define WIDE_FUNCTION(library, name, variable, selection) extern decltype(&name) variable;
#include "wide_functions.inc"

// The Unicode layer library when LOADUNICODEAPI loaded it, else 0; the exit path frees it.
extern HMODULE UNICOWSLIB;

// A zero character whose address is the text of an empty string, 8-bit or wide.
extern const char16_t EMPTYCHAR;

// Wide strings live in the system's string storage, not on the runtime's heap.
constexpr bool WINWIDESTRINGALLOC = true;

// Every variable but READCONSOLEOUTPUTW to empty.
void INITAPI();
// True on the NT family, which has the wide functions itself.
bool WIN32PLATFORMISUNICODE();
// Binds every variable from the system, the Unicode layer library or the fallbacks; ends the
// program with run_error::no_wide_functions when a required one stays empty.
void LOADUNICODEAPI();
// Returns when every required variable is bound; else run_error::no_wide_functions.
void CHECKAPI();

}  // namespace paramlab
