// Pages below 4 GiB on i386, where every address is: a plain mapping.
#include "low_mapping.h"

#include <sys/mman.h>

namespace posix_layer {

void* map_low(size_t length) {
  void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return mapping == MAP_FAILED ? nullptr : mapping;
}

}  // namespace posix_layer
