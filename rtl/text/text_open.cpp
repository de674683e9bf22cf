// Text files opened by name: the open slot that ASSIGN installs, OPENTEXT and REWRITE.
#include "text_open.h"
#include "error_numbers.h"
#include "sysfile/sysfile.h"
#include "sysfile/sysfile_open.h"
#include "text.h"

namespace paramlab {

namespace {

// The close of a text file opened by name: its handle is its own, a device's too (the standard
// handles that the empty name binds never come here, CLOSE keeps them open).
void NAMEDFILECLOSEFUNC(TEXTREC& file) {
  close_unless_standard(file.HANDLE);
  file.HANDLE = UNUSEDHANDLE;
}

}  // namespace

void FILEOPENFUNC(TEXTREC& file) {
  int32_t flags;
  switch (file.MODE) {
    case FMINPUT: flags = OPEN_NO_CLOSE | file_access::read; break;
    case FMOUTPUT: flags = OPEN_NO_CLOSE | OPEN_CREATE | file_access::write; break;
    case FMAPPEND: flags = OPEN_NO_CLOSE | OPEN_APPEND | file_access::write; break;
    default: INOUTRES() = io_result::file_not_assigned; return;
  }
  if (auto stored = static_cast<StoredName>(file._PRIVATE); stored != StoredName::kept) {
    refuse_name(stored);
    return;
  }
  DO_OPEN(file, file.NAME, flags);
  file.CLOSEFUNC = NAMEDFILECLOSEFUNC;
  file.FLUSHFUNC = nullptr;
  if (file.MODE == FMINPUT) {
    file.INOUTFUNC = FILEREADFUNC;
  } else {
    file.INOUTFUNC = FILEWRITEFUNC;
    if (INOUTRES() == 0 && DO_ISDEVICE(file.HANDLE)) file.FLUSHFUNC = FILEWRITEFUNC;
  }
}

// An earlier result code stops the open, as it stops every other text operation: opened behind
// it, the file would be marked closed below with its handle still open. So does a close that
// fails, which leaves the record as it was.
void OPENTEXT(TEXTREC& file, int32_t mode) {
  if (INOUTRES() != 0) return;
  switch (file.MODE) {
    case FMINPUT:
    case FMOUTPUT:
    case FMINOUT:
      CLOSE(file);
      if (INOUTRES() != 0) return;
      break;
    case FMCLOSED: break;
    default: INOUTRES() = io_result::file_not_assigned; return;
  }
  file.MODE = mode;
  file.BUFPOS = 0;
  file.BUFEND = 0;
  file.OPENFUNC(file);
  if (INOUTRES() != 0) file.MODE = FMCLOSED;
}

void REWRITE(TEXTREC& file) {
  if (INOUTRES() == 0) OPENTEXT(file, FMOUTPUT);
}

}  // namespace paramlab
