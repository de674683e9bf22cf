// The wide functions' stand-ins over the 8-bit ones, for a system that has neither them nor the Unicode layer.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "selection.h"
#include "unicode_fallbacks.h"
#include "utf_units.h"
#include "widestr.h"

namespace paramlab {

namespace {

// The 8-bit form of count wide units, through the wide-string manager's move once it is installed
// (before that, the system's ANSI move itself, so a fallback never calls an empty field).
std::string narrow(const char16_t* text, size_t count) {
  std::string bytes;
  if (!text || count == 0) return bytes;
  TWIDE2ANSIMOVEPROC move = WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC ? WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC
                                                                : WIN32WIDE2ANSIMOVE;
  move(text, bytes, static_cast<int32_t>(count));
  return bytes;
}

const char16_t* units(LPCWSTR text) { return reinterpret_cast<const char16_t*>(text); }
char16_t* units(LPWSTR text) { return reinterpret_cast<char16_t*>(text); }

size_t length_of(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

// The 8-bit form of NUL-terminated wide text; a null name stays null for the 8-bit function to refuse.
struct Narrowed {
  explicit Narrowed(LPCWSTR text) : null(!text), bytes(narrow(units(text), length_of(units(text)))) {}
  const char* c_str() const { return null ? nullptr : bytes.c_str(); }
  bool null;
  std::string bytes;
};

WideString widen(const char* bytes, size_t count) {
  WideString wide;
  if (count == 0) return wide;
  TANSI2WIDEMOVEPROC move = WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC ? WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC
                                                                : WIN32ANSI2WIDEMOVE;
  move(bytes, wide, static_cast<int32_t>(count));
  return wide;
}

// Copies wide text to a buffer of capacity units, cut to fit with its NUL, which is left out only
// when the text alone fills the buffer; returns the units copied.
size_t deliver(const WideString& text, char16_t* buffer, size_t capacity, bool terminate) {
  if (!buffer || capacity == 0) return 0;
  size_t count = std::min<size_t>(static_cast<size_t>(text.length()), terminate ? capacity - 1 : capacity);
  if (count) std::copy_n(text.data(), count, buffer);
  if (count < capacity) buffer[count] = 0;
  return count;
}

// The units of a buffer up to its NUL or its end, whichever comes first.
size_t bounded_length(const char16_t* text, size_t capacity) {
  size_t count = 0;
  while (count < capacity && text[count]) ++count;
  return count;
}

// Maps the first count units of text in place with an 8-bit mapper; returns the units put back.
template <class Mapper>
DWORD map_buffer(char16_t* text, DWORD count, Mapper map) {
  if (!text || count == 0) return 0;
  std::string bytes = narrow(text, bounded_length(text, count));
  if (bytes.empty()) return 0;
  DWORD mapped = map(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (mapped == 0) return 0;
  WideString wide = widen(bytes.data(), std::min<size_t>(mapped, bytes.size()));
  return static_cast<DWORD>(deliver(wide, text, count, false));
}

// A pointer argument whose high 16 bits are 0 carries one character, as CharUpperW's does.
bool carries_character(const void* p) { return reinterpret_cast<uintptr_t>(p) <= 0xFFFF; }

template <class Mapper>
LPWSTR map_text(LPWSTR text, Mapper map) {
  if (carries_character(text)) {
    char16_t unit = static_cast<char16_t>(reinterpret_cast<uintptr_t>(text));
    char16_t one[2] = {unit, 0};
    std::string bytes = narrow(one, 1);
    if (bytes.empty()) return text;
    map(bytes.data());
    WideString wide = widen(bytes.data(), bytes.size());
    return wide.length() == 1 ? reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(wide.data()[0])) : text;
  }
  size_t length = length_of(units(text));
  if (length == 0) return text;
  std::string bytes = narrow(units(text), length);
  map(bytes.data());
  deliver(widen(bytes.data(), std::strlen(bytes.c_str())), units(text), length + 1, true);
  return text;
}

// What a console read delivered but the caller had no room for, and the first bytes of a
// character the next read completes, per handle.
struct PendingConsole {
  std::string bytes;
  std::u16string units;
};
std::map<HANDLE, PendingConsole>& pending_console() {
  static std::map<HANDLE, PendingConsole> pending;
  return pending;
}

// How many trailing bytes begin a character the text does not complete: the fewest that leave a
// text the system converts without complaint. None when no cut gives one (the text is ill-formed
// anyway and converts as it is).
size_t incomplete_tail(const std::string& bytes) {
  for (size_t cut = 0; cut < 4 && cut < bytes.size(); ++cut) {
    int kept = static_cast<int>(bytes.size() - cut);
    if (MULTIBYTETOWIDECHAR(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), kept, nullptr, 0) > 0) return cut;
  }
  return 0;
}

}  // namespace

// Converts each character on its own, so that every unit gets a type word and no word is written
// beyond the CCHSRC the caller has room for: a count of -1 means up to and with the NUL.
BOOL WINAPI FAKE_GETSTRINGTYPEEXW(LCID LOCALE, DWORD DWINFOTYPE, LPCWSTR LPSRCSTR, int CCHSRC, LPWORD LPCHARTYPE) {
  if (!LPSRCSTR || !LPCHARTYPE || CCHSRC == 0 || CCHSRC < -1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char16_t* text = units(LPSRCSTR);
  size_t count = CCHSRC == -1 ? length_of(text) + 1 : static_cast<size_t>(CCHSRC);
  for (size_t i = 0; i < count;) {
    size_t width = i + 1 < count && utf::is_high_surrogate(text[i]) && utf::is_low_surrogate(text[i + 1]) ? 2 : 1;
    std::string bytes = text[i] ? narrow(text + i, width) : std::string(1, '\0');
    WORD types[8] = {};
    if (!bytes.empty() && bytes.size() <= 8 &&
        !GetStringTypeExA(LOCALE, DWINFOTYPE, bytes.data(), static_cast<int>(bytes.size()), types))
      return FALSE;
    for (size_t k = 0; k < width; ++k) LPCHARTYPE[i + k] = types[0];
    i += width;
  }
  return TRUE;
}

DWORD WINAPI FAKE_CHARLOWERBUFFW(LPWSTR LPSZ, DWORD CCHLENGTH) {
  return map_buffer(units(LPSZ), CCHLENGTH, [](char* bytes, DWORD count) { return CharLowerBuffA(bytes, count); });
}

DWORD WINAPI FAKE_CHARUPPERBUFFW(LPWSTR LPSZ, DWORD CCHLENGTH) {
  return map_buffer(units(LPSZ), CCHLENGTH, [](char* bytes, DWORD count) { return CharUpperBuffA(bytes, count); });
}

LPWSTR WINAPI FAKE_CHARLOWERW(LPWSTR LPSZ) {
  return map_text(LPSZ, [](char* bytes) { CharLowerA(bytes); });
}

LPWSTR WINAPI FAKE_CHARUPPERW(LPWSTR LPSZ) {
  return map_text(LPSZ, [](char* bytes) { CharUpperA(bytes); });
}

// The two records have the same layout; the text fields then point to 8-bit text.
VOID WINAPI FAKE_GETSTARTUPINFOW(LPSTARTUPINFOW P) { GetStartupInfoA(reinterpret_cast<LPSTARTUPINFOA>(P)); }

// One block for the run, built at the first call and never released, also for an empty command
// line: the command line does not change, and a block per call would be lost at every call.
LPWSTR WINAPI FAKE_GETCOMMANDLINEW() {
  static char16_t* const block = [] {
    const char* line = GetCommandLineA();
    WideString wide = widen(line, line ? std::strlen(line) : 0);
    char16_t* made = new char16_t[static_cast<size_t>(wide.length()) + 1];
    std::copy_n(wide.data(), wide.length(), made);
    made[wide.length()] = 0;
    return made;
  }();
  return reinterpret_cast<LPWSTR>(block);
}

// Counts in wide units, as the function it stands in for does: the length copied, or L2 when the
// name was cut to fit.
DWORD WINAPI FAKE_GETMODULEFILENAMEW(HMODULE L1, LPWSTR P, DWORD L2) {
  std::string bytes(L2, '\0');
  DWORD reported = GetModuleFileNameA(L1, bytes.data(), L2);
  if (reported == 0 || L2 == 0) return reported;
  bool cut = reported >= L2;
  WideString wide = widen(bytes.data(), std::min<size_t>(reported, std::strlen(bytes.c_str())));
  size_t copied = deliver(wide, units(P), L2, true);
  if (cut || copied < static_cast<size_t>(wide.length())) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return L2;
  }
  return static_cast<DWORD>(copied);
}

HMODULE WINAPI FAKE_GETMODULEHANDLEW(LPCWSTR P) { return GetModuleHandleA(Narrowed(P).c_str()); }

DWORD WINAPI FAKE_GETFILEATTRIBUTESW(LPCWSTR P) { return GetFileAttributesA(Narrowed(P).c_str()); }

// Changes the attributes through the 8-bit function rather than reporting a change it did not make.
BOOL WINAPI FAKE_SETFILEATTRIBUTESW(LPCWSTR LPFILENAME, DWORD DWFILEATTRIBUTES) {
  return SetFileAttributesA(Narrowed(LPFILENAME).c_str(), DWFILEATTRIBUTES);
}

BOOL WINAPI FAKE_DELETEFILEW(LPCWSTR P) { return DeleteFileA(Narrowed(P).c_str()); }

BOOL WINAPI FAKE_MOVEFILEW(LPCWSTR OLD, LPCWSTR NEW_) {
  Narrowed from(OLD), to(NEW_);
  return MoveFileA(from.c_str(), to.c_str());
}

BOOL WINAPI FAKE_CREATEDIRECTORYW(LPCWSTR NAME, LPSECURITY_ATTRIBUTES SEC) {
  return CreateDirectoryA(Narrowed(NAME).c_str(), SEC);
}

BOOL WINAPI FAKE_REMOVEDIRECTORYW(LPCWSTR NAME) { return RemoveDirectoryA(Narrowed(NAME).c_str()); }

BOOL WINAPI FAKE_SETCURRENTDIRECTORYW(LPCWSTR NAME) { return SetCurrentDirectoryA(Narrowed(NAME).c_str()); }

// Counts in wide units when the directory fits; otherwise the size the 8-bit function asks for,
// which is never less than the wide units needed.
DWORD WINAPI FAKE_GETCURRENTDIRECTORYW(DWORD BUFSIZE, LPWSTR NAME) {
  std::string bytes(BUFSIZE, '\0');
  DWORD reported = GetCurrentDirectoryA(BUFSIZE, BUFSIZE ? bytes.data() : nullptr);
  if (reported == 0 || reported >= BUFSIZE) return reported;
  WideString wide = widen(bytes.data(), reported);
  return static_cast<DWORD>(deliver(wide, units(NAME), BUFSIZE, true));
}

HANDLE WINAPI FAKE_CREATEFILEW(LPCWSTR LPFILENAME, DWORD DWDESIREDACCESS, DWORD DWSHAREMODE,
                               LPSECURITY_ATTRIBUTES LPSECURITYATTRIBUTES, DWORD DWCREATIONDISPOSITION,
                               DWORD DWFLAGSANDATTRIBUTES, HANDLE HTEMPLATEFILE) {
  return CreateFileA(Narrowed(LPFILENAME).c_str(), DWDESIREDACCESS, DWSHAREMODE, LPSECURITYATTRIBUTES,
                     DWCREATIONDISPOSITION, DWFLAGSANDATTRIBUTES, HTEMPLATEFILE);
}

// Writes the text narrowed, in one WriteConsoleA; the count is in wide characters: all of them
// when every byte went out, else those whose bytes did.
BOOL WINAPI FAKE_WRITECONSOLEW(HANDLE HCONSOLEOUTPUT, const VOID* LPBUFFER, DWORD NNUMBEROFCHARSTOWRITE,
                               LPDWORD LPNUMBEROFCHARSWRITTEN, LPVOID LPRESERVED) {
  if (LPNUMBEROFCHARSWRITTEN) *LPNUMBEROFCHARSWRITTEN = 0;
  const char16_t* text = static_cast<const char16_t*>(LPBUFFER);
  std::string bytes = narrow(text, NNUMBEROFCHARSTOWRITE);
  DWORD written = 0;
  if (!WriteConsoleA(HCONSOLEOUTPUT, bytes.data(), static_cast<DWORD>(bytes.size()), &written, LPRESERVED))
    return FALSE;
  DWORD characters = NNUMBEROFCHARSTOWRITE;
  if (written < bytes.size()) {
    characters = 0;
    while (characters < NNUMBEROFCHARSTOWRITE && narrow(text, characters + 1).size() <= written) ++characters;
  }
  if (LPNUMBEROFCHARSWRITTEN) *LPNUMBEROFCHARSWRITTEN = characters;
  return TRUE;
}

// Reads with ReadConsoleA and widens what it delivers, at most NNUMBEROFCHARSTOREAD wide
// characters a call. The bytes of a character the read cut off, and units beyond the capacity,
// wait for the next call on the handle. The programs read the console from one thread.
BOOL WINAPI FAKE_READCONSOLEW(HANDLE HCONSOLEINPUT, LPVOID LPBUFFER, DWORD NNUMBEROFCHARSTOREAD,
                              LPDWORD LPNUMBEROFCHARSREAD, LPVOID LPRESERVED) {
  if (LPNUMBEROFCHARSREAD) *LPNUMBEROFCHARSREAD = 0;
  if (NNUMBEROFCHARSTOREAD == 0) return TRUE;
  PendingConsole& pending = pending_console()[HCONSOLEINPUT];
  while (pending.units.empty()) {
    // A byte read never widens to more units than bytes.
    std::string bytes(std::max<DWORD>(NNUMBEROFCHARSTOREAD, 4), '\0');
    DWORD read = 0;
    if (!ReadConsoleA(HCONSOLEINPUT, bytes.data(), static_cast<DWORD>(bytes.size()), &read, LPRESERVED)) return FALSE;
    if (read == 0) return TRUE;
    bytes.resize(read);
    pending.bytes += bytes;
    size_t tail = incomplete_tail(pending.bytes);
    size_t complete = pending.bytes.size() - tail;
    WideString wide = widen(pending.bytes.data(), complete);
    pending.units.assign(wide.data() ? wide.data() : u"", static_cast<size_t>(wide.length()));
    pending.bytes.erase(0, complete);
  }
  size_t count = std::min<size_t>(NNUMBEROFCHARSTOREAD, pending.units.size());
  std::copy_n(pending.units.begin(), count, static_cast<char16_t*>(LPBUFFER));
  pending.units.erase(0, count);
  if (LPNUMBEROFCHARSREAD) *LPNUMBEROFCHARSREAD = static_cast<DWORD>(count);
  return TRUE;
}

}  // namespace paramlab
