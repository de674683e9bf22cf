// Case mapping and character types of 8-bit (UTF-8) and wide text, after Unicode's tables.
#include <algorithm>
#include <cstring>
#include <string>

#include "posix_error.h"
#include "unicode_data.h"
#include "utf8.h"

namespace posix_layer {

namespace {

char16_t map_unit(const CaseRun* runs, size_t count, char16_t unit) {
  const CaseRun* end = runs + count;
  const CaseRun* run = std::upper_bound(runs, end, unit, [](char16_t u, const CaseRun& r) { return u < r.first; });
  if (run == runs) return unit;
  --run;
  if (unit > run->last || (unit - run->first) % run->stride != 0) return unit;
  return static_cast<char16_t>(unit + run->delta);
}

}  // namespace

char16_t to_upper(char16_t unit) {
  if (unit < 0x80) return unit >= 'a' && unit <= 'z' ? static_cast<char16_t>(unit - 32) : unit;
  return map_unit(upper_runs, upper_runs_count, unit);
}

char16_t to_lower(char16_t unit) {
  if (unit < 0x80) return unit >= 'A' && unit <= 'Z' ? static_cast<char16_t>(unit + 32) : unit;
  return map_unit(lower_runs, lower_runs_count, unit);
}

uint16_t char_type(char16_t unit) {
  const TypeRun* end = type_runs + type_runs_count;
  const TypeRun* run = std::upper_bound(type_runs, end, unit, [](char16_t u, const TypeRun& r) { return u < r.first; });
  return run == type_runs ? 0 : run[-1].type;
}

}  // namespace posix_layer

using namespace posix_layer;

namespace {

constexpr DWORD CT_CTYPE2 = 2;
constexpr DWORD CT_CTYPE3 = 4;

// A pointer argument of CharUpperW/CharLowerW whose high 16 bits are 0 carries one character.
bool is_single_character(const void* p) { return reinterpret_cast<uintptr_t>(p) <= 0xFFFF; }

void map_units(char16_t* text, size_t count, char16_t (*map)(char16_t)) {
  for (size_t i = 0; i < count; ++i) text[i] = map(text[i]);
}

// Maps count bytes of UTF-8 in place: a character whose other form is as long in UTF-8 takes it,
// the others (and bytes that are no character) stay, so the text keeps its length.
void map_bytes(char* text, size_t count, char16_t (*map)(char16_t)) {
  size_t i = 0;
  while (i < count) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      text[i] = static_cast<char>(map(lead));
      ++i;
      continue;
    }
    std::u16string units;
    size_t length = std::min<size_t>(count - i, lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2);
    Utf8Decoded decoded = utf8_to_utf16(std::string_view(text + i, length), true, units);
    if (decoded.ill_formed || units.size() != 1) {
      i += std::max<size_t>(decoded.ill_formed ? 1 : decoded.consumed, 1);
      continue;
    }
    std::string mapped;
    char16_t other = map(units[0]);
    utf16_to_utf8(std::u16string_view(&other, 1), mapped);
    if (mapped.size() == decoded.consumed) std::memcpy(text + i, mapped.data(), mapped.size());
    i += decoded.consumed;
  }
}

// Only the first type word (CT_CTYPE1) is known; the other two fail with 1004.
bool type_known(DWORD info_type) {
  if (info_type == CT_CTYPE1) return true;
  fail_with(info_type == CT_CTYPE2 || info_type == CT_CTYPE3 ? ERROR_INVALID_FLAGS : ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

// Emulates CharUpperBuffW: the simple upper-case form of each of cchLength units, in place,
// Unicode's for every script; returns cchLength. Leaves out the locale's special cases (Turkish i).
DWORD WINAPI CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  map_units(lpsz, cchLength, to_upper);
  return cchLength;
}

// Emulates CharLowerBuffW as CharUpperBuffW does, to the lower-case forms; leaves out what it does.
DWORD WINAPI CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  map_units(lpsz, cchLength, to_lower);
  return cchLength;
}

// Emulates CharUpperW: one character in the low 16 bits of the argument is returned mapped the
// same way; otherwise the NUL-terminated text is mapped in place and returned. Leaves out what
// CharUpperBuffW does.
LPWSTR WINAPI CharUpperW(LPWSTR lpsz) {
  if (is_single_character(lpsz))
    return reinterpret_cast<LPWSTR>(
        static_cast<uintptr_t>(to_upper(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  map_units(lpsz, std::char_traits<char16_t>::length(lpsz), to_upper);
  return lpsz;
}

// Emulates CharLowerW as CharUpperW does, to the lower-case forms; leaves out what it does.
LPWSTR WINAPI CharLowerW(LPWSTR lpsz) {
  if (is_single_character(lpsz))
    return reinterpret_cast<LPWSTR>(
        static_cast<uintptr_t>(to_lower(static_cast<char16_t>(reinterpret_cast<uintptr_t>(lpsz)))));
  map_units(lpsz, std::char_traits<char16_t>::length(lpsz), to_lower);
  return lpsz;
}

// Emulates CharUpperBuffA on cchLength bytes of UTF-8, the ANSI code page: each character takes
// its upper-case form where that is as long in UTF-8 (ı and ſ, whose forms are shorter, stay), so
// the text keeps its length; returns cchLength. Leaves out the locale's special cases.
DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  map_bytes(lpsz, cchLength, to_upper);
  return cchLength;
}

// Emulates CharLowerBuffA as CharUpperBuffA does, to the lower-case forms; leaves out what it does.
DWORD WINAPI CharLowerBuffA(LPSTR lpsz, DWORD cchLength) {
  if (!lpsz) return 0;
  map_bytes(lpsz, cchLength, to_lower);
  return cchLength;
}

// Emulates CharUpperA: one ASCII character in the low 8 bits of the argument is returned mapped
// (a byte of a UTF-8 sequence alone is no character and stays); otherwise the NUL-terminated text
// is mapped in place as CharUpperBuffA does and returned. Leaves out what CharUpperBuffA does.
LPSTR WINAPI CharUpperA(LPSTR lpsz) {
  if (is_single_character(lpsz)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(lpsz));
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c < 0x80 ? to_upper(c) : c));
  }
  map_bytes(lpsz, std::strlen(lpsz), to_upper);
  return lpsz;
}

// Emulates CharLowerA as CharUpperA does, to the lower-case forms; leaves out what it does.
LPSTR WINAPI CharLowerA(LPSTR lpsz) {
  if (is_single_character(lpsz)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(lpsz));
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(c < 0x80 ? to_lower(c) : c));
  }
  map_bytes(lpsz, std::strlen(lpsz), to_lower);
  return lpsz;
}

// Emulates GetStringTypeExW for CT_CTYPE1: one type word per unit, from Unicode's categories
// (Lu upper, Ll lower, L* alpha, Nd digit, white space, Zs and tab blank, P* and S* punctuation,
// Cc control, ASCII hex digits, all but unassigned defined); a count of -1 includes the NUL.
// Leaves out CT_CTYPE2 and CT_CTYPE3 (1004) and the locale, which Unicode's types do not need.
BOOL WINAPI GetStringTypeExW(LCID, DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, LPWORD lpCharType) {
  if (!lpSrcStr || !lpCharType || cchSrc == 0 || cchSrc < -1) return fail_with(ERROR_INVALID_PARAMETER);
  if (!type_known(dwInfoType)) return FALSE;
  size_t count = cchSrc == -1 ? std::char_traits<char16_t>::length(lpSrcStr) + 1 : static_cast<size_t>(cchSrc);
  for (size_t i = 0; i < count; ++i) lpCharType[i] = char_type(lpSrcStr[i]);
  return TRUE;
}

// Emulates GetStringTypeExA for CT_CTYPE1 on UTF-8, the ANSI code page: one type word per byte,
// each byte of a character taking that character's type and a byte that begins none 0; a count of
// -1 includes the NUL. Leaves out what GetStringTypeExW does.
BOOL WINAPI GetStringTypeExA(LCID, DWORD dwInfoType, LPCSTR lpSrcStr, int cchSrc, LPWORD lpCharType) {
  if (!lpSrcStr || !lpCharType || cchSrc == 0 || cchSrc < -1) return fail_with(ERROR_INVALID_PARAMETER);
  if (!type_known(dwInfoType)) return FALSE;
  size_t count = cchSrc == -1 ? std::strlen(lpSrcStr) + 1 : static_cast<size_t>(cchSrc);
  size_t i = 0;
  while (i < count) {
    unsigned char lead = static_cast<unsigned char>(lpSrcStr[i]);
    if (lead < 0x80) {
      lpCharType[i++] = char_type(lead);
      continue;
    }
    std::u16string units;
    size_t length = std::min<size_t>(count - i, lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2);
    Utf8Decoded decoded = utf8_to_utf16(std::string_view(lpSrcStr + i, length), true, units);
    if (decoded.ill_formed || units.empty()) {
      lpCharType[i++] = 0;
      continue;
    }
    uint16_t type = char_type(units[0]);
    for (size_t k = 0; k < decoded.consumed; ++k) lpCharType[i + k] = type;
    i += decoded.consumed;
  }
  return TRUE;
}
