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
// Closes H whatever it names, a character device too.
void close_handle(uint32_t H);
bool DO_ISDEVICE(uint32_t HANDLE);
void DO_SEEK_CURRENT(uint32_t HANDLE, int64_t POS);
void SETUPPROCVARS();

// ERRNO from the system's last error, then ERRNO2INOUTRES; the read form takes a broken pipe for
// the end of the input and leaves INOUTRES alone.
void fail_from_last_error();
void fail_read_from_last_error();

// Opening by name. The flags: access in the low two bits (0 read, 1 write, 2 both), 0x100 append,
// 0x1000 create or truncate, 0x10000 the record is not closed first.
constexpr int32_t OPEN_APPEND = 0x100;
constexpr int32_t OPEN_CREATE = 0x1000;
constexpr int32_t OPEN_NO_CLOSE = 0x10000;
void ALLOWSLASH(char16_t* P);
void DO_OPEN(uint32_t& HANDLE, int32_t& MODE, char16_t* P, int32_t FLAGS);
template <class FileRecord>
void DO_OPEN(FileRecord& F, char16_t* P, int32_t FLAGS) {
  DO_OPEN(F.HANDLE, F.MODE, P, FLAGS);
}
// Closes a handle that an open by name gave, unless it is one of the three standard handles, which
// stay open. Such a handle is the file's own also where it names a device (the null device, the
// terminal), so it is closed whatever it names; left open, every open and close would lose one.
void close_unless_standard(uint32_t H);

// The name of a file record: copies the name with its terminating 0 and returns true, or, when it
// does not fit, leaves the record's name empty and returns false; the open then refuses the file
// with refuse_long_name instead of opening a file of a shorter name.
bool store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char16_t* name, int32_t length);
bool store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char* name);
// Sets the result code of a name too long for its record: the system's own number for it (206).
void refuse_long_name();

// Byte reads and positions of handles, in bytes from the start of the file.
int32_t DO_READ(uint32_t H, void* ADDR, int32_t LEN);
void DO_SEEK(uint32_t HANDLE, int64_t POS);
int64_t DO_SEEKEND(uint32_t HANDLE);
int64_t DO_FILEPOS(uint32_t HANDLE);
int64_t DO_FILESIZE(uint32_t HANDLE);

}  // namespace paramlab
