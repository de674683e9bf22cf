// Wide strings in the system's string storage, and the wide-string manager's conversions.
#include "widestr.h"

#include <algorithm>
#include <atomic>

#include "bound_function.h"
#include "error_numbers.h"
#include "osapi.h"
#include "selection.h"
#include "sysfile/sysos.h"

namespace paramlab {

namespace {

// The system's string storage is bound by the first wide string that needs it, not at start-up:
// a run that makes none never loads its library. A library or a function that cannot be had is
// storage that holds nothing: the allocation fails as it would for want of room. Threads that
// bind at once each load the library (one more reference) and store the same functions.
using AllocateStrings = decltype(&SysAllocStringLen);
using ReleaseStrings = decltype(&SysFreeString);
std::atomic<AllocateStrings> allocate_strings{nullptr};
std::atomic<ReleaseStrings> release_strings{nullptr};

AllocateStrings string_storage() {
  if (AllocateStrings bound = allocate_strings.load(std::memory_order_acquire)) return bound;
  const DWORD error = GetLastError();  // a caller may be about to fetch the error of its own call
  AllocateStrings allocate = nullptr;
  if (HMODULE library = LoadLibraryA("oleaut32.dll")) {
    allocate = bound_function<AllocateStrings>(library, "SysAllocStringLen");
    auto release = bound_function<ReleaseStrings>(library, "SysFreeString");
    if (allocate && release) {
      release_strings.store(release, std::memory_order_relaxed);
      allocate_strings.store(allocate, std::memory_order_release);
    } else {
      allocate = nullptr;
      FreeLibrary(library);
    }
  }
  SetLastError(error);
  return allocate;
}

// count units in new storage (copied from units, zeros when it is null), or null when the system
// cannot hold them.
char16_t* try_allocate_units(const char16_t* units, int32_t count) {
  AllocateStrings allocate = string_storage();
  return allocate ? reinterpret_cast<char16_t*>(allocate(os_wide(units), static_cast<UINT>(count))) : nullptr;
}

char16_t* allocate_units(const char16_t* units, int32_t count) {
  if (count <= 0) return nullptr;
  char16_t* p = try_allocate_units(units, count);
  if (!p) HANDLEERROR(run_error::heap_overflow);  // the system cannot hold the string
  return p;
}

// Only storage that was bound holds strings to release.
void release_units(char16_t* p) {
  if (p) release_strings.load(std::memory_order_relaxed)(reinterpret_cast<BSTR>(p));
}

}  // namespace

WideString::WideString(const char16_t* units, int32_t count)
    : data_(allocate_units(units, count)), len_(count > 0 ? count : 0) {}

WideString::WideString(const WideString& other) : data_(allocate_units(other.data_, other.len_)), len_(other.len_) {}

WideString& WideString::operator=(WideString other) noexcept {
  std::swap(data_, other.data_);
  std::swap(len_, other.len_);
  return *this;
}

WideString::~WideString() { release_units(data_); }

void WideString::set_length(int32_t count) {
  if (count == len_) return;
  char16_t* p = allocate_units(nullptr, count);
  if (p && data_) std::copy(data_, data_ + std::min(count, len_), p);
  release_units(data_);
  data_ = p;
  len_ = count > 0 ? count : 0;
}

bool WideString::try_set_length(int32_t count) {
  if (count == len_) return true;
  char16_t* p = nullptr;
  if (count > 0) {
    p = try_allocate_units(nullptr, count);
    if (!p) return false;
    if (data_) std::copy(data_, data_ + std::min(count, len_), p);
  }
  release_units(data_);
  data_ = p;
  len_ = count > 0 ? count : 0;
  return true;
}

TWIDESTRINGMANAGER WIDESTRINGMANAGER{};

void DEFAULTWIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN) {
  DEST.resize(static_cast<size_t>(std::max(LEN, 0)));
  for (int32_t i = 0; i < LEN; ++i) DEST[i] = SOURCE[i] < 256 ? static_cast<char>(SOURCE[i]) : '?';
}

void DEFAULTANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN) {
  DEST.set_length(LEN);
  for (int32_t i = 0; i < LEN; ++i) DEST.data()[i] = static_cast<unsigned char>(SOURCE[i]);
}

namespace {

template <class Map>
WideString mapped_copy(const WideString& S, Map map) {
  WideString copy(S);
  for (int32_t i = 0; i < copy.length(); ++i) copy.data()[i] = map(copy.data()[i]);
  return copy;
}

}  // namespace

WideString DEFAULTWIDEUPPER(const WideString& S) {
  return mapped_copy(S, [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
}

WideString DEFAULTWIDELOWER(const WideString& S) {
  return mapped_copy(S, [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; });
}

void INITWIDESTRINGMANAGER() {
  WIDESTRINGMANAGER = TWIDESTRINGMANAGER{};
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC = DEFAULTWIDE2ANSIMOVE;
  WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC = DEFAULTANSI2WIDEMOVE;
  WIDESTRINGMANAGER.UPPERWIDESTRINGPROC = DEFAULTWIDEUPPER;
  WIDESTRINGMANAGER.LOWERWIDESTRINGPROC = DEFAULTWIDELOWER;
}

namespace {

// A conversion the system refused: the text is not passed on as empty or as zeros with success,
// the text operation that asked for it fails with the system's error (an earlier error stands).
template <class Text>
void conversion_failed(Text& dest) {
  dest = Text();
  if (INOUTRES() != 0) return;
  ERRNO() = static_cast<int32_t>(GetLastError());
  ERRNO2INOUTRES();
}

}  // namespace

void WIN32WIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN) {
  if (LEN <= 0) {
    DEST.clear();
    return;
  }
  int needed = WIDECHARTOMULTIBYTE(CP_ACP, 0, os_wide(SOURCE), LEN, nullptr, 0, nullptr, nullptr);
  DEST.resize(static_cast<size_t>(std::max(needed, 0)));
  if (needed <= 0 ||
      WIDECHARTOMULTIBYTE(CP_ACP, 0, os_wide(SOURCE), LEN, DEST.data(), needed, nullptr, nullptr) != needed)
    conversion_failed(DEST);
}

void WIN32ANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN) {
  if (LEN <= 0) {
    DEST.set_length(0);
    return;
  }
  int needed = MULTIBYTETOWIDECHAR(CP_ACP, MB_PRECOMPOSED, SOURCE, LEN, nullptr, 0);
  DEST.set_length(std::max(needed, 0));
  if (needed <= 0 || MULTIBYTETOWIDECHAR(CP_ACP, MB_PRECOMPOSED, SOURCE, LEN, os_wide(DEST.data()), needed) != needed)
    conversion_failed(DEST);
}

// An empty string comes back as it is, without a system call.
WideString WIN32WIDEUPPER(const WideString& S) {
  WideString copy(S);
  if (!copy.empty()) CHARUPPERBUFFW(os_wide(copy.data()), static_cast<DWORD>(copy.length()));
  return copy;
}

WideString WIN32WIDELOWER(const WideString& S) {
  WideString copy(S);
  if (!copy.empty()) CHARLOWERBUFFW(os_wide(copy.data()), static_cast<DWORD>(copy.length()));
  return copy;
}

// 0 when the system knows no type for the character.
uint16_t WIN32WIDECHARTYPE(char16_t WC, uint32_t DWINFOTYPE) {
  WORD type = 0;
  if (!GETSTRINGTYPEEXW(GetThreadLocale(), DWINFOTYPE, os_wide(&WC), 1, &type)) return 0;
  return type;
}

void INITWIN32WIDESTRINGS() {
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC = WIN32WIDE2ANSIMOVE;
  WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC = WIN32ANSI2WIDEMOVE;
  WIDESTRINGMANAGER.UPPERWIDESTRINGPROC = WIN32WIDEUPPER;
  WIDESTRINGMANAGER.LOWERWIDESTRINGPROC = WIN32WIDELOWER;
  WIDESTRINGMANAGER.WIDECHARTYPEPROC = WIN32WIDECHARTYPE;
}

}  // namespace paramlab
