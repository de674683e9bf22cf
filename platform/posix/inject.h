// Failures on request, for the tests of a build with PARAMLAB_INJECT: the n-th call of one layer
// function fails with a chosen Windows error. In other builds nothing is counted and nothing fails.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// The functions whose calls can be made to fail; names as the tests write them.
enum class Call : unsigned {
  CloseHandle,
  CreateFileA,
  CreateFileW,
  GetFileType,
  MultiByteToWideChar,
  ReadConsoleW,
  ReadFile,
  SetFilePointer,
  SetFilePointerEx,
  SysAllocStringLen,
  WideCharToMultiByte,
  WriteConsoleW,
  WriteFile,
  count
};

#if defined(PARAMLAB_INJECT)
// Counts a call; the error it is to fail with, or 0 to go on. The environment chooses the failure:
// PARAMLAB_INJECT=NAME:N:ERROR fails the N-th call of NAME (from 1) with ERROR (decimal).
DWORD injected_error(Call call);
// Writes "NAME COUNT" lines of the calls made to the file PARAMLAB_INJECT_COUNTS names, if set.
void report_injection_counts();
#else
inline DWORD injected_error(Call) { return 0; }
inline void report_injection_counts() {}
#endif

}  // namespace posix_layer
