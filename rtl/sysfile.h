// Device transfers on operating-system handles, the byte forms of text, and error mapping.
#pragma once

#include <cstdint>

#include "text.h"

namespace paramlab {

extern TFILEENCODING DEFAULTFILEENCODING;
extern constinit thread_local int32_t ERRNO;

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
void ERRNO2INOUTRES();
void SETUPPROCVARS();

uint32_t UNICODETOUTF8(uint8_t* DEST, uint32_t MAXDESTBYTES, const char16_t* SOURCE, uint32_t SOURCECHARS);
uint32_t UTF8TOUNICODE(char16_t* DEST, uint32_t MAXDESTCHARS, const uint8_t* SOURCE, uint32_t SOURCEBYTES,
                       uint32_t& CONSUMED);

// Length of the incomplete UTF-8 sequence at the end of bytes (0 when the bytes end on a whole
// character or on an ill-formed one, which the decoder replaces).
uint32_t utf8_incomplete_tail(const uint8_t* bytes, uint32_t count);

}  // namespace paramlab
