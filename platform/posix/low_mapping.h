// Memory that a 32-bit address reaches: the processor's way of mapping pages below 4 GiB.
#pragma once

#include <cstddef>

namespace posix_layer {

// Maps length bytes (a multiple of the page size), readable and writable, wholly below 4 GiB;
// nullptr when no such place is had. munmap gives them back.
void* map_low(size_t length);

}  // namespace posix_layer
