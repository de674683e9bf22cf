// The error box: what a program without a console writes to its standard output and error is
// collected and shown in message boxes, one for each text that ends with an empty line.
#include "errorbox.h"

#include <string>

#include "text/text.h"
#include "unicode/widestr.h"
#include "utf_units.h"

namespace paramlab {

char ERRORBUF[ERRORBUFSIZE + 1];
int32_t ERRORLEN = 0;
decltype(&MessageBoxA) ERRORBOXSHOW = MessageBoxA;

namespace {

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

void show_error_box() {
  ERRORBOXSHOW(nullptr, ERRORBUF, "Error", MB_OK);
  ERRORLEN = 0;
  ERRORBUF[0] = 0;
}

bool ends_with_empty_line() {
  return ERRORLEN > 3 && is_line_break(ERRORBUF[ERRORLEN - 1]) && is_line_break(ERRORBUF[ERRORLEN - 2]) &&
         is_line_break(ERRORBUF[ERRORLEN - 3]);
}

// Appends one character's 8-bit form. A full box is shown first, so that no text is lost and no
// character is split between two boxes.
void append_character(const std::string& bytes) {
  if (bytes.size() > static_cast<size_t>(ERRORBUFSIZE)) return;
  if (ERRORLEN + static_cast<int32_t>(bytes.size()) > ERRORBUFSIZE) show_error_box();
  for (char c : bytes) ERRORBUF[ERRORLEN++] = c;
  ERRORBUF[ERRORLEN] = 0;
  if (ERRORLEN == ERRORBUFSIZE) show_error_box();
}

}  // namespace

void ASSIGNERROR(TEXTREC& T) {
  ASSIGN(T, "");
  T.OPENFUNC = ERROROPEN;
  REWRITE(T);
}

void ERROROPEN(TEXTREC& F) {
  F.INOUTFUNC = ERRORWRITE;
  F.FLUSHFUNC = ERRORWRITE;
  F.CLOSEFUNC = ERRORCLOSE;
}

void ERRORWRITE(TEXTREC& F) {
  // The box shows the text in the system's 8-bit code page, converted a character at a time.
  std::string bytes;
  for (int32_t i = 0; i < F.BUFPOS;) {
    int32_t units = utf::is_high_surrogate(F.BUFPTR[i]) && i + 1 < F.BUFPOS ? 2 : 1;
    bytes.clear();
    WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(F.BUFPTR + i, bytes, units);
    append_character(bytes);
    i += units;
  }
  F.BUFPOS = 0;
  // Written a line at a time: a text is complete when it ends with an empty line.
  if (ends_with_empty_line()) show_error_box();
}

void ERRORCLOSE(TEXTREC&) {
  if (ERRORLEN > 0) show_error_box();
}

}  // namespace paramlab
