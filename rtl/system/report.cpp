// The run-time error report: the error line, the address line, the frame dump and the empty line.
#include "report.h"

#include "arch/frames.h"
#include "cleanup.h"
#include "errors.h"
#include "failure.h"
#include "osapi.h"
#include "sysfile/sysfile.h"
#include "system_exit.h"
#include "text/text.h"

namespace paramlab {

TBACKTRACESTRFUNC BACKTRACESTRFUNC = SYSBACKTRACESTR;
uint16_t MAX_FRAME_DUMP = 8;
uintptr_t FAULTSTACKLOW = UINTPTR_MAX;
bool REPORTING = false;
bool DUMPING = false;

ShortString HEXSTR(uintptr_t value, uint8_t count) {
  static const char digits[] = "0123456789ABCDEF";
  ShortString s;
  s.LEN = count;
  for (int i = count - 1; i >= 0; --i) {
    s.TEXT[i] = digits[value & 0xF];
    value >>= 4;
  }
  return s;
}

ShortString ADDRESS_HEX(void* address) {
  // Eight digits, more only for an address that does not fit them: never cut.
  uintptr_t value = reinterpret_cast<uintptr_t>(address);
  uint8_t count = 8;
  while (count < 2 * sizeof value && (value >> (4 * count)) != 0) ++count;
  return HEXSTR(value, count);
}

ShortString SYSBACKTRACESTR(void* ADDR) {
  ShortString s("  $");
  s.append(ADDRESS_HEX(ADDR));
  return s;
}

namespace {

// A frame record the walk may read: inside this thread's stack, between the walk's own frame (or
// the frame at a fault, when the report of a stack overflow runs on a spare stack) and the top
// recorded at entry, and aligned. A thread other than the main one has no top recorded: its record
// must be readable, which the system tells without a fault. Anything else ends the dump instead
// of faulting. A frame the walk made from the unwinder's steps is readable as it is.
bool readable_frame(void* frame) {
  if (MADE_FRAME(frame)) return true;
  auto p = reinterpret_cast<uintptr_t>(frame);
  auto low = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (FAULTSTACKLOW < low) low = FAULTSTACKLOW;
  if (p % sizeof(void*) != 0 || p < low) return false;
  if (STACKTOP() != 0) return p + 2 * sizeof(void*) <= STACKTOP();
  void* record[2];
  SIZE_T got = 0;
  return ReadProcessMemory(GetCurrentProcess(), frame, record, sizeof record, &got) && got == sizeof record;
}

}  // namespace

void DUMP_STACK(TEXTREC& F, void* BP) {
  DUMPING = true;
  with_catching_frame([&] {
    uintptr_t prev = FRAME_PLACE(BP) - 1;
    uint32_t I = 0;
    const bool IS_DEV = DO_ISDEVICE(F.HANDLE);
    while (FRAME_PLACE(BP) > prev) {
      if (!readable_frame(BP)) return;
      void* CALLER_ADDR = GET_CALLER_ADDR(BP);
      void* CALLER_FRAME = GET_CALLER_FRAME(BP);
      if (!CALLER_ADDR) return;
      write_text_shortstr(0, F, BACKTRACESTRFUNC(CALLER_ADDR));
      writeln_end(F);
      if (!CALLER_FRAME) return;
      ++I;
      if ((I > MAX_FRAME_DUMP && IS_DEV) || I > 256) return;
      prev = FRAME_PLACE(BP);
      BP = CALLER_FRAME;
    }
  });
  DUMPING = false;
}

void WRITE_ERROR_REPORT() {
  if (!ERRORADDR) return;
  REPORTING = true;
  // What the program wrote to the same handle goes out first, so the report follows all of it.
  TEXTREC& out = REPORT_OUTPUT();
  FLUSH_SHARING(out);
  write_text_shortstr(0, out, "Runtime error ");
  write_text_uint(0, out, ERRORCODE);
  write_text_shortstr(0, out, " at $");
  write_text_shortstr(0, out, ADDRESS_HEX(ERRORADDR));
  writeln_end(out);
  write_text_shortstr(0, out, BACKTRACESTRFUNC(ERRORADDR));
  writeln_end(out);
  DUMP_STACK(out, ERRORBASE);
  writeln_end(out);
  REPORTING = false;
}

void END_CUT_REPORT() {
  // A failure while what was written goes out ends the process at once.
  static bool ending = false;
  if (!ending) {
    ending = true;
    INOUTRES() = 0;
    if (REPORT_OUTPUT().MODE != FMCLOSED) FLUSH(REPORT_OUTPUT());
    // No hand-off and no more of the program's own code: the process ends here.
    SYSTEM_EXIT();
  }
  ExitProcess(EXITCODE);
}

}  // namespace paramlab
