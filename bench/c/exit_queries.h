/* What every run of the runtime ends in on Windows when nobody takes the console: the exit's two
   broadcast queries of the hand-off (user32 is loaded with the program that calls this). */
#pragma once

#include <windows.h>

static inline void exit_queries(void) {
  static char start[16];
  DWORD recipients = BSM_APPLICATIONS;
  if (BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, GetCurrentProcessId(), (LPARAM)start) != 0)
    BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC336, GetCurrentThreadId(), GetCurrentProcessId());
}
