// Fuzz target: the line-information readers (DWARF in ELF of both classes, DWARF and COFF symbols in PE) over
// damaged executables: no read outside the bytes, every fetched range inside the image, no hang.
// A build whose runtime has no ELF reader (PARAMLAB_FUZZ_ELF 0: Windows) runs the PE readers alone.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lineinfo/debuginfo_pe.h"
#if PARAMLAB_FUZZ_ELF
#include "lineinfo/debuginfo_elf.h"
#endif

using namespace paramlab;

namespace {

[[noreturn]] void fail(const char* what, size_t a, size_t b) {
  std::fprintf(stderr, "%s (%zu, %zu)\n", what, a, b);
  std::abort();
}

// The fetch pass copies only what it asks for into a zeroed copy; each range must lie inside.
void check_fetch(const uint8_t* data, size_t size, void (*fetch_parts)(const uint8_t*, size_t, const FetchBytes&)) {
  std::vector<uint8_t> copy(size);
  size_t fetches = 0;
  fetch_parts(copy.data(), size, [&](size_t offset, size_t count) {
    if (offset > size || count > size - offset) fail("fetch outside the image", offset, count);
    if (++fetches > 100000) fail("fetching does not end", fetches, 0);
    std::copy(data + offset, data + offset + count, copy.data() + offset);
  });
}

void look_up(const DebugInfo* info) {
  if (!info) return;
  CodeLocation where;
  const uintptr_t probes[] = {0, 1, 0x400000, UINTPTR_MAX, UINTPTR_MAX - 1};
  for (uintptr_t a : probes)
    for (AddressKind kind : {AddressKind::return_address, AddressKind::fault_address}) info->find(a, kind, where);
  // The code of the seed images lies just above 0x401000, of the 32-bit ELF ones above 0x8049000.
  for (uintptr_t code : {uintptr_t{0x401000}, uintptr_t{0x8049000}}) {
    for (uintptr_t a = code; a < code + 0x100; a += 3) info->find(a, AddressKind::return_address, where);
    for (uintptr_t a = code; a < code + 0x100; a += 5) info->find(a, AddressKind::fault_address, where);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return -1;
#if PARAMLAB_FUZZ_ELF
  check_fetch(data, size, fetch_elf_debug_parts);
  look_up(open_elf_debug_info(data, size));
#endif
  check_fetch(data, size, fetch_pe_debug_parts);
  look_up(open_pe_debug_info(data, size));
  look_up(open_pe_debug_info(data, size, 0x10000000));
  return 0;
}
