// Pages below 4 GiB on 64-bit ARM, which has no flag for it: a mapping asked for at a low address,
// kept only where it was placed there.
#include "low_mapping.h"

#include <sys/mman.h>

#include <cstdint>
#include <initializer_list>

namespace posix_layer {

void* map_low(size_t length) {
  constexpr uintptr_t limit = uintptr_t{1} << 32;
  // The executable and its heap lie at the bottom; a hint is a wish the kernel keeps only while the
  // place is free, and elsewhere it maps high: such a mapping goes back and the next hint is tried.
  for (uintptr_t hint : {uintptr_t{0x40000000}, uintptr_t{0x80000000}, uintptr_t{0xC0000000}}) {
    if (length > limit - hint) break;
    void* mapping = mmap(reinterpret_cast<void*>(hint), length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                         0);
    if (mapping == MAP_FAILED) continue;
    const auto start = reinterpret_cast<uintptr_t>(mapping);
    if (start < limit && length <= limit - start) return mapping;
    munmap(mapping, length);
  }
  return nullptr;
}

}  // namespace posix_layer
