// The text-file record, its modes and byte forms.
#pragma once

#include <cstdint>

namespace paramlab {

// A zeroed record has MODE 0, which matches none of these values, not even FMCLOSED.
constexpr int32_t FMCLOSED = 55216;
constexpr int32_t FMINPUT = 55217;
constexpr int32_t FMOUTPUT = 55218;
constexpr int32_t FMINOUT = 55219;
constexpr int32_t FMAPPEND = 55220;

// Counted in UTF-16 units, so BUFFER takes 512 bytes.
constexpr int32_t TEXTRECBUFSIZE = 256;
constexpr int32_t TEXTRECNAMELENGTH = 256;
constexpr uint32_t UNUSEDHANDLE = 0xFFFFFFFFu;

enum TFILEENCODING : int32_t { FEDEFAULT = 0, FE8BIT = 1, FEUTF8 = 2, FEUTF16 = 3 };
enum TTEXTLINEBREAKSTYLE : int32_t { TLBSLF = 0, TLBSCRLF = 1, TLBSCR = 2 };

using TEXTBUF = char16_t[TEXTRECBUFSIZE];
using TLINEENDSTR = char16_t[3];

// Declared ahead because TEXTPROC takes a reference to it and the record in turn holds TEXTPROC
// pointers.
struct TEXTREC;
using TEXTPROC = void (*)(TEXTREC&);

struct TEXTREC {
  uint32_t HANDLE;
  int32_t MODE;
  int32_t BUFSIZE;
  int32_t _PRIVATE;
  int32_t BUFPOS;
  int32_t BUFEND;
  // A bytewise copy of the record keeps pointing at the same buffer as the original.
  char16_t* BUFPTR;
  TEXTPROC OPENFUNC;
  TEXTPROC INOUTFUNC;
  TEXTPROC FLUSHFUNC;
  TEXTPROC CLOSEFUNC;
  uint8_t USERDATA[32];
  char16_t NAME[TEXTRECNAMELENGTH];
  // Three units leave room for a terminating 0 after CR LF.
  TLINEENDSTR LINEEND;
  TEXTBUF BUFFER;
  // Zero is FEDEFAULT, so a zeroed record follows DEFAULTFILEENCODING.
  TFILEENCODING ENCODING;
};

}  // namespace paramlab
