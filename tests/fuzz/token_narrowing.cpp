// The number models' narrowing of a wide token: the 8-bit text each platform's conversion gives.
#include "number_oracle.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace paramlab::fuzz {

std::string narrow_token(const char16_t* units, size_t count) {
  std::string text;
  for (size_t k = 0; k < count; ++k) {
    const char16_t u = units[k];
    if (u < 128) {
      text += static_cast<char>(u);
      continue;
    }
#ifdef _WIN32
    // One character at a time, a surrogate pair as one, with the code page's closest match (best
    // fit): the system's table, the runtime's conversion of a whole string (WIDE2ANSIMOVEPROC) left aside.
    const int n = u >= 0xD800 && u < 0xDC00 && k + 1 < count && units[k + 1] >= 0xDC00 && units[k + 1] < 0xE000 ? 2 : 1;
    char bytes[16];
    const int got = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<const wchar_t*>(units + k), n, bytes, sizeof bytes,
                                        nullptr, nullptr);
    text.append(bytes, got > 0 ? static_cast<size_t>(got) : 0);
    k += static_cast<size_t>(n - 1);
#else
    text += '\x80';
#endif
  }
  return text;
}

}  // namespace paramlab::fuzz
