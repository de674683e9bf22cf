// Pages below 4 GiB on x86-64: the kernel places a MAP_32BIT mapping in the lowest 2 GiB itself.
#include "low_mapping.h"

#include <sys/mman.h>

namespace posix_layer {

void* map_low(size_t length) {
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  return mapping == MAP_FAILED ? nullptr : mapping;
}

}  // namespace posix_layer
