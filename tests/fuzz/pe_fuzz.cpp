// Fuzz target: the report's reading of a damaged PE executable, as it reads its own: the fetch
// pass brings the parts it asks for into a zeroed copy, the reader opens that copy (at the image's
// base and moved from it), and every code address of the image's first pages is looked up. The
// seeds are small real executables (corpus/fuzz_pe); no read may leave the bytes, no range asked
// for may leave the image, and nothing may hang.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lineinfo/debuginfo_pe.h"

using namespace paramlab;

namespace {

[[noreturn]] void fail(const char* what, size_t a, size_t b) {
  std::fprintf(stderr, "%s (%zu, %zu)\n", what, a, b);
  std::abort();
}

// The image base its optional header names, where the input is long enough to have one.
uint64_t image_base(const uint8_t* data, size_t size) {
  if (size < 0x40) return 0x400000;
  uint32_t pe = 0;
  std::memcpy(&pe, data + 0x3C, 4);
  if (pe > size || size - pe < 24 + 32) return 0x400000;
  uint16_t magic = 0;
  std::memcpy(&magic, data + pe + 24, 2);
  uint64_t base = 0;
  if (magic == 0x20B && size - pe >= 24 + 32) std::memcpy(&base, data + pe + 24 + 24, 8);
  else std::memcpy(&base, data + pe + 24 + 28, 4);
  return base;
}

void look_up(const DebugInfo* info, uint64_t base) {
  if (!info) return;
  CodeLocation where;
  for (uint64_t a = base + 0x1000; a < base + 0x1400; a += 3) {
    info->find(static_cast<uintptr_t>(a), AddressKind::return_address, where);
    info->find(static_cast<uintptr_t>(a), AddressKind::fault_address, where);
  }
  info->find(0, AddressKind::return_address, where);
  info->find(UINTPTR_MAX, AddressKind::fault_address, where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 262144) return -1;
  std::vector<uint8_t> copy(size);
  size_t fetches = 0;
  fetch_pe_debug_parts(copy.data(), size, [&](size_t offset, size_t count) {
    if (offset > size || count > size - offset) fail("fetch outside the image", offset, count);
    if (++fetches > 100000) fail("fetching does not end", fetches, 0);
    std::memcpy(copy.data() + offset, data + offset, count);
  });
  const uint64_t base = image_base(data, size);
  look_up(open_pe_debug_info(copy.data(), size, 0), base);
  look_up(open_pe_debug_info(copy.data(), size, base + 0x10000000), base + 0x10000000);
  look_up(open_pe_debug_info(data, size, 0), base);
  return 0;
}
