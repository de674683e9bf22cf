// Everything a program body may call: the runtime's entry points for compiled programs.
#pragma once

#include <cstdint>
#include <cstring>

#include "filerec.h"
#include "textrec.h"
#include "thread_vars.h"

// The program body; each program defines it. The entry routine calls it with a nil frame pointer.
extern "C" void program_main();

namespace paramlab {

// A length byte and up to 255 8-bit characters.
struct ShortString {
  uint8_t LEN = 0;
  char TEXT[255];

  ShortString() = default;
  ShortString(const char* s) { assign(s, std::strlen(s)); }
  void assign(const char* s, size_t n) {
    LEN = static_cast<uint8_t>(n > 255 ? 255 : n);
    std::memcpy(TEXT, s, LEN);
  }
  void append(const char* s, size_t n) {
    size_t room = 255u - LEN;
    if (n > room) n = room;
    std::memcpy(TEXT + LEN, s, n);
    LEN = static_cast<uint8_t>(LEN + n);
  }
  void append(const ShortString& s) { append(s.TEXT, s.LEN); }
};

// A counted sequence of UTF-16 code units in the system's wide-string storage; the empty one has none.
class WideString {
 public:
  WideString() = default;
  WideString(const char16_t* units, int32_t count);
  WideString(const WideString& other);
  WideString(WideString&& other) noexcept : data_(other.data_), len_(other.len_) {
    other.data_ = nullptr;
    other.len_ = 0;
  }
  WideString& operator=(WideString other) noexcept;
  ~WideString();

  void set_length(int32_t count);      // contents undefined afterwards; 0 releases the storage
  bool try_set_length(int32_t count);  // the same, but false (and the string unchanged) when there is no room
  int32_t length() const { return len_; }
  char16_t* data() { return data_; }
  const char16_t* data() const { return data_; }
  bool empty() const { return len_ == 0; }

 private:
  char16_t* data_ = nullptr;
  int32_t len_ = 0;
};

using TPROCEDURE = void (*)();
using TERRORPROC = void (*)(int32_t ERRNO, void* ADDR, void* FRAME);
using TBACKTRACESTRFUNC = ShortString (*)(void* ADDR);

// Program frame.
// True in a console program (set at entry); false in one built with paramlab_add_program(name
// WINDOWED ...), whose standard output and error are shown in message boxes with the caption "Error".
extern bool ISCONSOLE;
void initialize_units();
[[noreturn]] void DO_EXIT();
[[noreturn]] void HALT(uint8_t code);
extern uint16_t EXITCODE;
extern TPROCEDURE EXITPROC;
extern TPROCEDURE INITPROC;
// The program's arguments, ARGV[0] its module path; filled by initialize_units.
extern int32_t ARGC;
extern char** ARGV;

// A module of the program's own, initialised after the runtime's and finalised before them.
// Must be added before initialize_units; returns false when the module table is full.
bool add_module(TPROCEDURE init, TPROCEDURE final);

// Text files.
TEXTREC& get_input();
TEXTREC& get_output();
void write_text_shortstr(int32_t width, TEXTREC& file, const ShortString& text);
void write_text_char_array(int32_t width, TEXTREC& file, const char* characters, int32_t last_index, bool zero_based);
void write_text_widestr(int32_t width, TEXTREC& file, const WideString& text);
void write_text_sint(int32_t width, TEXTREC& file, int32_t value);
void write_text_uint(int32_t width, TEXTREC& file, uint32_t value);
void write_text_char(int32_t width, TEXTREC& file, char character);
void writeln_end(TEXTREC& file);
void readln_end(TEXTREC& file);
void read_text_sint(TEXTREC& F, int32_t& L);

// Files by name. A text file is assigned a name (in the 8-bit code page), given an ENCODING if
// it is not to follow DEFAULTFILEENCODING, opened with OPENTEXT (FMINPUT, FMOUTPUT or FMAPPEND)
// or REWRITE, used with the text operations above and closed. An untyped file is read in records
// of the size RESET gives; FILEMODE's low two bits choose its access. Every failure is a result
// code that io_check raises.
extern TFILEENCODING DEFAULTFILEENCODING;  // what FEDEFAULT stands for at each transfer
void ASSIGN(TEXTREC& file, const char* name);
void OPENTEXT(TEXTREC& file, int32_t mode);
void REWRITE(TEXTREC& file);
void CLOSE(TEXTREC& file);
void ASSIGN(FILEREC& file, const char* name);
void RESET(FILEREC& file, int32_t record_size);
void BLOCKREAD(FILEREC& file, void* buffer, int32_t count, int32_t& done);
// Sets the result code 100 when fewer records than asked were read.
void BLOCKREAD(FILEREC& file, void* buffer, int32_t count);
int64_t FILESIZE(FILEREC& file);
void SEEK(FILEREC& file, int64_t record);
void CLOSE(FILEREC& file);

// Checks: the comparisons are made by the caller; these are called only to check or to fail.
// io_check() tests the result code where the check stands: a check that passes is one load and
// a comparison. Only a code that is not 0 calls io_check_failed, which raises it as the error of
// the statement that made the call. A macro, not an inline function: the call is then the
// caller's own code, which the report names with the caller's line (the code of an inline
// function carries the lines of this header).
[[noreturn]] void io_check_failed();
#define io_check() (__builtin_expect(::paramlab::INOUTRES() != 0, 0) ? ::paramlab::io_check_failed() : void())
[[noreturn]] void range_error();
[[noreturn]] void overflow_error();
void stack_check(uint32_t STACK_SIZE);
[[noreturn]] void RUNERROR(uint16_t W);
[[noreturn]] void HANDLEERROR(int32_t ERRNO);
[[noreturn]] void HANDLEERRORADDRFRAME(int32_t ERRNO, void* ADDR, void* FRAME);
extern TERRORPROC ERRORPROC;
extern TBACKTRACESTRFUNC BACKTRACESTRFUNC;
extern uint16_t MAX_FRAME_DUMP;

}  // namespace paramlab
