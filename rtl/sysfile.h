// Device transfers on operating-system handles: the console road and the byte forms of text.
#pragma once

#include <cstdint>

#include "textrec.h"

namespace paramlab {

extern TFILEENCODING DEFAULTFILEENCODING;

// The standard handles, fixed at start-up.
extern uint32_t STDINPUTHANDLE;
extern uint32_t STDOUTPUTHANDLE;
extern uint32_t STDERRORHANDLE;

// Whether each standard handle is a console, fixed at start-up. A standard handle takes the
// console road only when it is one; redirected, it takes the byte road like any other handle.
extern bool STDINPUTISCONSOLE;
extern bool STDOUTPUTISCONSOLE;
extern bool STDERRORISCONSOLE;

int32_t DO_WRITE_TEXT(uint32_t H, const char16_t* ADDR, int32_t LEN, TFILEENCODING ENCODING);
int32_t DO_READ_TEXT(uint32_t H, char16_t* ADDR, int32_t LEN, TFILEENCODING ENCODING);
void DO_CLOSE(uint32_t H);
bool DO_ISDEVICE(uint32_t HANDLE);
void DO_SEEK_CURRENT(uint32_t HANDLE, int64_t POS);
void SETUPPROCVARS();

}  // namespace paramlab
