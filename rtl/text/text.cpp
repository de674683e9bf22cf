// Text-file records: the standard files, assigning, the procedure slots, buffering, flush and close.
#include "text.h"
#include "text_open.h"

#include <algorithm>
#include <cstring>

#include "error_numbers.h"
#include "sysfile/sysfile.h"
#include "sysfile/sysfile_open.h"
#include "text_mode.h"

namespace paramlab {

TTEXTLINEBREAKSTYLE DEFAULTTEXTLINEBREAKSTYLE = TLBSCRLF;
const char16_t LINEENDING[2] = {u'\r', u'\n'};
bool CTRLZMARKSEOF = true;

TEXTREC& get_input() { return INPUT(); }
TEXTREC& get_output() { return OUTPUT(); }

// A name longer than the record holds is not cut, which would name another file: the record
// keeps no name and says in _PRIVATE what became of it (StoredName), and its open is refused.
void ASSIGN(TEXTREC& file, const char16_t* name, int32_t name_length, TFILEENCODING encoding) {
  std::memset(&file, 0, sizeof file);
  file.HANDLE = UNUSEDHANDLE;
  file.MODE = FMCLOSED;
  file.BUFSIZE = TEXTRECBUFSIZE;
  file.BUFPTR = file.BUFFER;
  file.OPENFUNC = FILEOPENFUNC;
  file.ENCODING = encoding;
  switch (DEFAULTTEXTLINEBREAKSTYLE) {
    case TLBSLF: file.LINEEND[0] = u'\n'; break;
    case TLBSCRLF: std::copy(LINEENDING, LINEENDING + 2, file.LINEEND); break;
    case TLBSCR: file.LINEEND[0] = u'\r'; break;
  }
  file._PRIVATE = static_cast<int32_t>(store_name(file.NAME, name, name_length));
}

void ASSIGN(TEXTREC& file, const char* name) {
  ASSIGN(file, nullptr, 0, FEDEFAULT);
  file._PRIVATE = static_cast<int32_t>(store_name(file.NAME, name));
}

void OPENSTDIO(TEXTREC& file, int32_t mode, uint32_t handle) {
  ASSIGN(file, "");
  file.HANDLE = handle;
  file.MODE = mode;
  file.CLOSEFUNC = FILECLOSEFUNC;
  switch (mode) {
    case FMINPUT: file.INOUTFUNC = FILEREADFUNC; break;
    case FMOUTPUT:
      file.INOUTFUNC = FILEWRITEFUNC;
      if (DO_ISDEVICE(handle)) file.FLUSHFUNC = FILEWRITEFUNC;
      break;
    default: HANDLEERROR(run_error::invalid_file_mode);
  }
}

void FILEREADFUNC(TEXTREC& file) {
  file.BUFEND = DO_READ_TEXT(file.HANDLE, file.BUFPTR, file.BUFSIZE, file.ENCODING);
  file.BUFPOS = 0;
}

void FILECLOSEFUNC(TEXTREC& file) {
  DO_CLOSE(file.HANDLE);
  file.HANDLE = UNUSEDHANDLE;
}

void write_blanks(TEXTREC& file, int32_t count) {
  fill_buffer(file, count, [](char16_t* to, int32_t, int32_t n) { std::fill(to, to + n, u' '); });
}

void FLUSH(TEXTREC& file) {
  if (may_write(file)) file.INOUTFUNC(file);
}

void CLOSE(TEXTREC& file) {
  if (!mode_allows(close_mode_error(file))) return;
  if (file.MODE == FMOUTPUT) file.INOUTFUNC(file);
  // A standard handle stays open for the process. A file without a handle (the error box) closes
  // through its own routine, also where the system gives no standard handle and UNUSEDHANDLE stands for one.
  if (file.HANDLE == UNUSEDHANDLE ||
      (file.HANDLE != STDINPUTHANDLE && file.HANDLE != STDOUTPUTHANDLE && file.HANDLE != STDERRORHANDLE))
    file.CLOSEFUNC(file);
  file.MODE = FMCLOSED;
  file.BUFPOS = 0;
  file.BUFEND = 0;
}

}  // namespace paramlab
