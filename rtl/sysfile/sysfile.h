// Device transfers on operating-system handles: the console road and the byte forms of text.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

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
// The output slot of a text file on a handle: hands the buffer to DO_WRITE_TEXT.
void FILEWRITEFUNC(TEXTREC& file);
void DO_CLOSE(uint32_t H);
// Closes H whatever it names, a character device too.
void close_handle(uint32_t H);
bool DO_ISDEVICE(uint32_t HANDLE);

// ERRNO from the system's last error, then ERRNO2INOUTRES; the read form takes a broken pipe for
// the end of the input and leaves INOUTRES alone.
void fail_from_last_error();
void fail_read_from_last_error();

// Byte reads, of LEN bytes at most.
int32_t DO_READ(uint32_t H, void* ADDR, int32_t LEN);

}  // namespace paramlab
