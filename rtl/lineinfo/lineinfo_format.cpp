// The report line that the line-information back trace writes for one code address.
#include "lineinfo_format.h"
#include "rarely_run.h"
#include "system/report.h"

namespace paramlab {

RARELY_RUN ShortString FORMAT_LINEINFO(void* ADDR, const ShortString& FUNC, const ShortString& SOURCE, int32_t LINE) {
  ShortString s = SYSBACKTRACESTR(ADDR);
  if (FUNC.LEN > 0) {
    s.append("  ", 2);
    s.append(FUNC);
  }
  if (SOURCE.LEN > 0) {
    if (FUNC.LEN > 0) s.append(", ", 2);
    if (LINE != 0) {
      s.append(" line ", 6);
      char digits[12];
      int n = 0;
      uint32_t v = LINE < 0 ? 0u - static_cast<uint32_t>(LINE) : static_cast<uint32_t>(LINE);
      do digits[sizeof digits - 1 - n++] = static_cast<char>('0' + v % 10);
      while ((v /= 10) != 0);
      if (LINE < 0) digits[sizeof digits - 1 - n++] = '-';
      s.append(digits + sizeof digits - n, n);
    }
    s.append(" of ", 4);
    s.append(SOURCE);
  }
  return s;
}

}  // namespace paramlab
