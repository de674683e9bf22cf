// Skipping the rest of an input line through its line end.
#include "text.h"
#include "text_mode.h"

namespace paramlab {

namespace {

inline bool buffer_empty(const TEXTREC& f) { return f.BUFPOS >= f.BUFEND; }
inline bool at_ctrlz(const TEXTREC& f) { return CTRLZMARKSEOF && f.BUFPTR[f.BUFPOS] == CTRL_Z; }

// Refills an empty buffer; false when the input has ended (then the file is flushed if it asks to be).
bool refill(TEXTREC& f) {
  f.INOUTFUNC(f);
  if (!buffer_empty(f)) return true;
  if (f.FLUSHFUNC) f.FLUSHFUNC(f);
  return false;
}

}  // namespace

void readln_end(TEXTREC& file) {
  if (!may_read(file)) return;
  if (buffer_empty(file) && !refill(file)) return;
  if (at_ctrlz(file)) return;
  for (;;) {
    char16_t c = file.BUFPTR[file.BUFPOS++];
    if (c == u'\n') return;
    if (buffer_empty(file) && !refill(file)) return;
    if (at_ctrlz(file)) return;
    if (c == u'\r') {
      if (file.BUFPTR[file.BUFPOS] == u'\n') file.BUFPOS += 1;
      return;
    }
  }
}

}  // namespace paramlab
