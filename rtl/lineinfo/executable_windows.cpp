// This platform's executables are PE images; the running one is the module's own file.
#include "debuginfo_pe.h"
#include "executable.h"
#include "osapi.h"
#include "unicode/selection.h"

namespace paramlab {

const DebugInfo* open_debug_info(const uint8_t* bytes, size_t length) {
  // The program's own image: where the system placed it, which may differ from its base.
  return open_pe_debug_info(bytes, length, reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
}

void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  fetch_pe_debug_parts(image, length, fetch);
}

// The system makes the name of a file it opens into its own form in a block of the process heap,
// whose lock a thread the report stopped may hold (or which a fault broke): the executable is
// opened at start, and the report only reads it.
const bool OPEN_EXECUTABLE_AT_START = true;

int32_t running_executable_name(char16_t* name, int32_t capacity) {
  // The module's full path; one cut to the capacity would name another file.
  if (!GETMODULEFILENAMEW || capacity <= 0) return 0;
  DWORD n = GETMODULEFILENAMEW(nullptr, reinterpret_cast<LPWSTR>(name), static_cast<DWORD>(capacity));
  if (n == 0 || n >= static_cast<DWORD>(capacity)) return 0;
  return static_cast<int32_t>(n);
}

}  // namespace paramlab
