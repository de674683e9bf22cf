// The five standard files and the operations on text files: assigning, buffering, writing, reading.
#pragma once

#include "paramlab.h"
#include "textrec.h"

namespace paramlab {

extern TTEXTLINEBREAKSTYLE DEFAULTTEXTLINEBREAKSTYLE;
extern const char16_t LINEENDING[2];
extern bool CTRLZMARKSEOF;

// Per-thread state is constant-initialised, so that every access is one thread-relative load.
extern constinit thread_local TEXTREC INPUT;
extern constinit thread_local TEXTREC OUTPUT;
extern constinit thread_local TEXTREC ERROUTPUT;
extern constinit thread_local TEXTREC STDOUT;
extern constinit thread_local TEXTREC STDERR;

void ASSIGN(TEXTREC& file, const char16_t* name, int32_t name_length, TFILEENCODING encoding);
void ASSIGN(TEXTREC& file, const char* name);
void OPENSTDIO(TEXTREC& file, int32_t mode, uint32_t handle);
void FLUSH(TEXTREC& file);
void CLOSE(TEXTREC& file);

void write_buffer(TEXTREC& file, const char16_t* characters, int32_t count);
void write_blanks(TEXTREC& file, int32_t count);
// Writes 8-bit text that is ASCII, which every code page maps to the same wide characters.
void write_ascii(TEXTREC& file, const char* characters, int32_t count);
inline int32_t LINEEND_LENGTH(const TEXTREC& file) {
  if (file.LINEEND[1] == 0) return 1;
  if (file.LINEEND[2] == 0) return 2;
  return 3;
}

void FILEREADFUNC(TEXTREC& file);
void FILEWRITEFUNC(TEXTREC& file);
void FILECLOSEFUNC(TEXTREC& file);
// Opens a text file by name, for its MODE: FMINPUT, FMOUTPUT (created or truncated) or FMAPPEND.
void FILEOPENFUNC(TEXTREC& file);
void OPENTEXT(TEXTREC& file, int32_t mode);
void REWRITE(TEXTREC& file);
// The value of _PRIVATE of a record whose name was too long to hold; its open is refused.
constexpr int32_t TEXTREC_NAME_REFUSED = 1;

// Reading numbers.
bool NEXTCHAR(TEXTREC& F, char16_t* S, int32_t& S_LEN);
bool IGNORESPACES(TEXTREC& F);
void READNUMERIC(TEXTREC& F, char16_t* S, int32_t& S_LEN);
int32_t val_sint_wide(int32_t DESTSIZE, const char16_t* S, int32_t S_LEN, int32_t& CODE);
int32_t val_sint(int32_t DESTSIZE, const ShortString& S, int32_t& CODE);
int32_t INITVAL(const ShortString& S, bool& NEGATIV, uint8_t& BASE);

}  // namespace paramlab
