// This platform's executables are PE images.
#include "debuginfo.h"
#include "osapi.h"

namespace paramlab {

std::unique_ptr<DebugInfo> open_debug_info(const uint8_t* bytes, size_t length) {
  // The program's own image: where the system placed it, which may differ from its base.
  return open_pe_debug_info(bytes, length, reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
}

void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  fetch_pe_debug_parts(image, length, fetch);
}

}  // namespace paramlab
