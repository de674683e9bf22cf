// Opening files by name: the names of file records, the separators, sharing, access and creation.
#include <algorithm>
#include <cstring>

#include "error_numbers.h"
#include "osapi.h"
#include "sysfile.h"
#include "sysfile_open.h"
#include "sysfile_seek.h"
#include "sysos.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

namespace paramlab {

uint8_t FILEMODE = file_access::read_write;

StoredName store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char16_t* name, int32_t length) {
  std::fill(std::begin(NAME), std::end(NAME), u'\0');
  if (!name || length <= 0) return StoredName::kept;
  if (length > TEXTRECNAMELENGTH - 1) return StoredName::too_long;
  std::copy(name, name + length, NAME);
  return StoredName::kept;
}

StoredName store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char* name) {
  // An empty name converts nothing, so the standard files can be assigned before the
  // conversions exist.
  size_t n = name ? std::strlen(name) : 0;
  store_name(NAME, nullptr, 0);
  if (n == 0) return StoredName::kept;
  if (n > 0x7FFFFFFF) return StoredName::too_long;
  // Bytes the code page has no character for would become a replacement character, and two
  // different names one file. Any other failure of the test leaves the conversion to decide.
  if (MULTIBYTETOWIDECHAR &&
      MULTIBYTETOWIDECHAR(CP_ACP, MB_ERR_INVALID_CHARS, name, static_cast<int>(n), nullptr, 0) == 0 &&
      GetLastError() == ERROR_NO_UNICODE_TRANSLATION)
    return StoredName::not_exact;
  WideString wide;
  WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(name, wide, static_cast<int32_t>(n));
  return store_name(NAME, wide.data(), wide.length());
}

void refuse_name(StoredName why) {
  ERRNO() = why == StoredName::too_long ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
  ERRNO2INOUTRES();
}

void close_unless_standard(uint32_t H) {
  if (H != STDINPUTHANDLE && H != STDOUTPUTHANDLE && H != STDERRORHANDLE) close_handle(H);
}

// Either separator may be written; both become the system's.
void ALLOWSLASH(char16_t* P) {
  constexpr char16_t other = os_path_separator == u'/' ? u'\\' : u'/';
  for (; *P; ++P)
    if (*P == other) *P = os_path_separator;
}

// A record bound to a standard handle (by the empty name) leaves that handle open when it is
// opened again: the standard files still use it.
void DO_OPEN(uint32_t& HANDLE, int32_t& MODE, char16_t* P, int32_t FLAGS) {
  ALLOWSLASH(P);
  if (!(FLAGS & OPEN_NO_CLOSE)) {
    switch (MODE) {
      case FMINPUT:
      case FMOUTPUT:
      case FMINOUT: close_unless_standard(HANDLE); break;
      case FMCLOSED: break;
      default: INOUTRES() = io_result::file_not_assigned; return;
    }
  }
  HANDLE = UNUSEDHANDLE;

  DWORD share = 0;
  if (FILEMODE & FMSHAREEXCLUSIVE) share = 0;
  else if (FILEMODE == FMSHARECOMPAT || (FILEMODE & FMSHAREDENYWRITE)) share = FILE_SHARE_READ;
  else if (FILEMODE & FMSHAREDENYNONE) share = FILE_SHARE_READ | FILE_SHARE_WRITE;

  DWORD access;
  switch (FLAGS & file_access::bits) {
    case file_access::read:
      MODE = FMINPUT;
      access = GENERIC_READ;
      break;
    case file_access::write:
      MODE = FMOUTPUT;
      access = GENERIC_WRITE;
      break;
    case file_access::read_write:
      MODE = FMINOUT;
      access = GENERIC_READ | GENERIC_WRITE;
      break;
    default:
      // No access has the number 3: the open is refused as an invalid access code.
      MODE = FMCLOSED;
      INOUTRES() = io_result::invalid_access_code;
      return;
  }
  DWORD creation = (FLAGS & OPEN_CREATE) ? CREATE_ALWAYS : OPEN_EXISTING;

  if (P[0] == 0) {
    HANDLE = MODE == FMINPUT ? STDINPUTHANDLE : STDOUTPUTHANDLE;
    return;
  }

  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Before start-up has selected the wide functions, the system's own serves.
  decltype(&CreateFileW) create = CREATEFILEW ? CREATEFILEW : &CreateFileW;
  HANDLE = os_handle_value(create(os_wide(P), access, share, &inherited, creation, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool opened = HANDLE != 0 && HANDLE != UNUSEDHANDLE;
  if ((FLAGS & OPEN_APPEND) && opened) {
    // A file that cannot be positioned at its end is not left open behind the error.
    if (DO_SEEKEND(HANDLE) < 0) {
      close_handle(HANDLE);
      HANDLE = UNUSEDHANDLE;
      return;
    }
    MODE = FMOUTPUT;
  }
  if (!opened) fail_from_last_error();
}

}  // namespace paramlab
