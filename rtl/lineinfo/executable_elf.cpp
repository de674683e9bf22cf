// This platform's executables are ELF images.
#include "debuginfo.h"

namespace paramlab {

std::unique_ptr<DebugInfo> open_debug_info(const uint8_t* bytes, size_t length) {
  return open_elf_debug_info(bytes, length);
}

void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  fetch_elf_debug_parts(image, length, fetch);
}

}  // namespace paramlab
