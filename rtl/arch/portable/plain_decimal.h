// The plain decimal token read in place a digit at a time: the fast path of a processor without one of its own.
#pragma once

#include "text/number_syntax.h"

namespace paramlab {

// A plain decimal token and the blank after it in the buffer: plain_decimal_in_buffer, as it stands.
// (The 32-bit Windows build is made without SSE2, where vector types become an emulation that costs
// more than it saves.)
[[gnu::always_inline]] inline int32_t read_plain_decimal(const char16_t* token, int32_t available, int32_t& value) {
  return plain_decimal_in_buffer(token, available, value);
}

}  // namespace paramlab
