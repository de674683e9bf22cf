// Text-file records, the five standard files and the operations on them.
#pragma once

#include "paramlab.h"

namespace paramlab {

constexpr int32_t FMCLOSED = 55216;
constexpr int32_t FMINPUT = 55217;
constexpr int32_t FMOUTPUT = 55218;
constexpr int32_t FMINOUT = 55219;
constexpr int32_t FMAPPEND = 55220;

constexpr int32_t TEXTRECBUFSIZE = 256;
constexpr int32_t TEXTRECNAMELENGTH = 256;
constexpr uint32_t UNUSEDHANDLE = 0xFFFFFFFFu;

enum TFILEENCODING : int32_t { FEDEFAULT = 0, FE8BIT = 1, FEUTF8 = 2, FEUTF16 = 3 };
enum TTEXTLINEBREAKSTYLE : int32_t { TLBSLF = 0, TLBSCRLF = 1, TLBSCR = 2 };

using TEXTBUF = char16_t[TEXTRECBUFSIZE];
using TLINEENDSTR = char16_t[3];

struct TEXTREC {
  uint32_t HANDLE;
  int32_t MODE;
  int32_t BUFSIZE;
  int32_t _PRIVATE;
  int32_t BUFPOS;
  int32_t BUFEND;
  char16_t* BUFPTR;
  TEXTPROC OPENFUNC;
  TEXTPROC INOUTFUNC;
  TEXTPROC FLUSHFUNC;
  TEXTPROC CLOSEFUNC;
  uint8_t USERDATA[32];
  char16_t NAME[TEXTRECNAMELENGTH];
  TLINEENDSTR LINEEND;
  TEXTBUF BUFFER;
  TFILEENCODING ENCODING;
};

extern TTEXTLINEBREAKSTYLE DEFAULTTEXTLINEBREAKSTYLE;
extern const char16_t LINEENDING[2];
extern bool CTRLZMARKSEOF;

extern uint32_t STDINPUTHANDLE;
extern uint32_t STDOUTPUTHANDLE;
extern uint32_t STDERRORHANDLE;

// Per-thread state is constant-initialised, so that every access is one thread-relative load.
extern constinit thread_local uint16_t INOUTRES;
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
int32_t LINEEND_LENGTH(const TEXTREC& file);

void FILEREADFUNC(TEXTREC& file);
void FILEWRITEFUNC(TEXTREC& file);
void FILECLOSEFUNC(TEXTREC& file);
// Opens a text file by name; files opened by name arrive with their own module.
void FILEOPENFUNC(TEXTREC& file);

// Reading numbers.
bool NEXTCHAR(TEXTREC& F, char16_t* S, int32_t& S_LEN);
bool IGNORESPACES(TEXTREC& F);
void READNUMERIC(TEXTREC& F, char16_t* S, int32_t& S_LEN);
int32_t val_sint_wide(int32_t DESTSIZE, const char16_t* S, int32_t S_LEN, int32_t& CODE);
int32_t val_sint(int32_t DESTSIZE, const ShortString& S, int32_t& CODE);
int32_t INITVAL(const ShortString& S, bool& NEGATIV, uint8_t& BASE);

}  // namespace paramlab
