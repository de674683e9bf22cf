// Locale: the thread's locale number and the number separators the runtime formats with.
#include <clocale>
#include <cstring>

#include "posix_error.h"

using namespace posix_layer;

namespace {

// English (United States): the locale whose separators, "." and ",", the "C" locale has too.
constexpr LCID english_united_states = 0x0409;

// The number separators of the locales the layer knows besides the thread's, in UTF-8, the ANSI
// code page; the sort part of a locale number does not change them.
struct Separators {
  WORD language;
  const char* decimal;
  const char* thousands;
};
constexpr const char* no_break_space = "\xC2\xA0";
constexpr Separators known_locales[] = {
    {0x0405, ",", no_break_space},  // Czech
    {0x0407, ",", "."},             // German (Germany)
    {0x0408, ",", "."},             // Greek
    {0x0409, ".", ","},             // English (United States)
    {0x040C, ",", no_break_space},  // French (France)
    {0x0410, ",", "."},             // Italian (Italy)
    {0x0411, ".", ","},             // Japanese
    {0x0413, ",", "."},             // Dutch (Netherlands)
    {0x0415, ",", no_break_space},  // Polish
    {0x0416, ",", "."},             // Portuguese (Brazil)
    {0x0419, ",", no_break_space},  // Russian
    {0x041D, ",", no_break_space},  // Swedish
    {0x041F, ",", "."},             // Turkish
    {0x0427, ",", no_break_space},  // Lithuanian
    {0x0804, ".", ","},             // Chinese (PRC)
    {0x0809, ".", ","},             // English (United Kingdom)
    {0x0C0A, ",", "."},             // Spanish (Spain)
};

constexpr LCID user_default = 0x0400;
constexpr LCID system_default = 0x0800;

const Separators* known_locale(LCID locale) {
  for (const Separators& known : known_locales)
    if (known.language == (locale & 0xFFFF)) return &known;
  return nullptr;
}

}  // namespace

// Emulates GetThreadLocale with a constant, 0x0409, for every thread. Leaves out SetThreadLocale.
LCID WINAPI GetThreadLocale() { return english_united_states; }

// Emulates GetLocaleInfoA for LOCALE_SDECIMAL and LOCALE_STHOUSAND: the thread's locale and the
// user's and system's defaults answer with the process's current C locale (localeconv(): "C"
// unless the program chose another; "." and "," where it has none), the other locales of the
// table above with their own separators; the count with the NUL, or the size for cchData 0. A
// locale the layer does not know fails with 87. Leaves out the other types (87).
int WINAPI GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return fail_with(ERROR_INVALID_PARAMETER);
  LCTYPE type = LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  if (type != LOCALE_SDECIMAL && type != LOCALE_STHOUSAND) return fail_with(ERROR_INVALID_PARAMETER);
  const char* value;
  if (Locale == GetThreadLocale() || Locale == user_default || Locale == system_default) {
    const lconv* numbers = std::localeconv();
    value = type == LOCALE_SDECIMAL ? (*numbers->decimal_point ? numbers->decimal_point : ".")
                                    : (*numbers->thousands_sep ? numbers->thousands_sep : ",");
  } else if (const Separators* known = known_locale(Locale)) {
    value = type == LOCALE_SDECIMAL ? known->decimal : known->thousands;
  } else {
    return fail_with(ERROR_INVALID_PARAMETER);
  }
  int needed = static_cast<int>(std::strlen(value)) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) return fail_with(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpLCData, value, static_cast<size_t>(needed));
  return needed;
}
