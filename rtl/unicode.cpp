// Binding the wide system functions at start-up: console transfers and code-page conversions.
#include "unicode.h"

#include "error_numbers.h"
#include "system.h"

namespace paramlab {

// Looks up four wide kernel32 functions by name and keeps their addresses in globals, null until
// LOADUNICODEAPI runs, which must therefore come before any call through them.
decltype(&WriteConsoleW) WRITECONSOLEW = nullptr;
decltype(&ReadConsoleW) READCONSOLEW = nullptr;
decltype(&MultiByteToWideChar) MULTIBYTETOWIDECHAR = nullptr;
decltype(&WideCharToMultiByte) WIDECHARTOMULTIBYTE = nullptr;

namespace {

template <class F>
void bind(F& variable, HMODULE module, const char* name) {
  variable = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void LOADUNICODEAPI() {
  // GetModuleHandleA adds no reference to the module, so there is no handle to free afterwards.
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (!kernel32) RUNERROR(run_error::no_wide_functions);
  bind(MULTIBYTETOWIDECHAR, kernel32, "MultiByteToWideChar");
  bind(WIDECHARTOMULTIBYTE, kernel32, "WideCharToMultiByte");
  bind(WRITECONSOLEW, kernel32, "WriteConsoleW");
  bind(READCONSOLEW, kernel32, "ReadConsoleW");
  // bind reports no failure itself: a name that GetProcAddress does not find shows only as a null
  // variable here.
  if (!MULTIBYTETOWIDECHAR || !WIDECHARTOMULTIBYTE || !WRITECONSOLEW || !READCONSOLEW) RUNERROR(run_error::no_wide_functions);
}

}  // namespace paramlab
