// This platform's executables are ELF images; the running one is the file the kernel started.
#include "debuginfo_elf.h"
#include "executable.h"

namespace paramlab {

const DebugInfo* open_debug_info(const uint8_t* bytes, size_t length) { return open_elf_debug_info(bytes, length); }

void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  fetch_elf_debug_parts(image, length, fetch);
}

// The layer opens a file without the heap: the executable is opened only by the report that needs it.
const bool OPEN_EXECUTABLE_AT_START = false;

int32_t running_executable_name(char16_t* name, int32_t capacity) {
  // The link names the file the kernel started, also after its name was given to another file.
  static const char16_t self[] = u"/proc/self/exe";
  const int32_t length = static_cast<int32_t>(sizeof self / sizeof self[0]) - 1;
  if (length >= capacity) return 0;
  for (int32_t i = 0; i <= length; ++i) name[i] = self[i];
  return length;
}

}  // namespace paramlab
