// Locale: the thread's locale number and the number separators the runtime formats with.
#include <clocale>
#include <cstring>

#include "posix_error.h"

using namespace posix_layer;

namespace {

// English (United States): the locale whose separators, "." and ",", the "C" locale has too.
constexpr LCID english_united_states = 0x0409;

}  // namespace

// Emulates GetThreadLocale with a constant, 0x0409, for every thread. Leaves out SetThreadLocale.
LCID WINAPI GetThreadLocale() { return english_united_states; }

// Emulates GetLocaleInfoA for LOCALE_SDECIMAL and LOCALE_STHOUSAND of the process's current C
// locale (localeconv(): "C" unless the program chose another; "." and "," where it has none): the count with the NUL, or the size for cchData 0.
// Leaves out the other types (87) and any locale but the process's, whatever Locale says.
int WINAPI GetLocaleInfoA(LCID, LCTYPE LCType, LPSTR lpLCData, int cchData) {
  if (cchData < 0 || (cchData > 0 && !lpLCData)) return fail_with(ERROR_INVALID_PARAMETER);
  const lconv* numbers = std::localeconv();
  const char* value;
  switch (LCType & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP)) {
    case LOCALE_SDECIMAL: value = *numbers->decimal_point ? numbers->decimal_point : "."; break;
    case LOCALE_STHOUSAND: value = *numbers->thousands_sep ? numbers->thousands_sep : ","; break;
    default: return fail_with(ERROR_INVALID_PARAMETER);
  }
  int needed = static_cast<int>(std::strlen(value)) + 1;
  if (cchData == 0) return needed;
  if (cchData < needed) return fail_with(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(lpLCData, value, static_cast<size_t>(needed));
  return needed;
}
