// The plain decimal token read in place on x86-64: eight units at a time in one SSE2 register.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "text/number_syntax.h"

namespace paramlab {

namespace sse2 {

// A vector of eight bytes read as a 64-bit word has its first byte lowest.
static_assert(std::endian::native == std::endian::little);
using Units8 = uint16_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));

// Two bits per unit of the eight, the first unit's lowest, set where the unit is not a decimal digit.
inline uint32_t non_digit_pairs(const Units8& units) {
  // Adding 0x7FD0 moves '0' to '9' onto the ten lowest signed values and every other unit above
  // them: one compare marks the digits, and both bytes of each mark give its two bits. (No packing
  // of the marks into a byte each: the count made from these is what the position after the token,
  // and so the next read, waits for.)
  __m128i biased;
  std::memcpy(&biased, &units, sizeof biased);
  biased = _mm_add_epi16(biased, _mm_set1_epi16(0x7FD0));
  const __m128i digits = _mm_cmpgt_epi16(_mm_set1_epi16(INT16_MIN + 10), biased);
  return ~static_cast<uint32_t>(_mm_movemask_epi8(digits)) & 0xFFFF;
}

// The value of eight decimal digits, one a byte, the first (most significant) in the lowest byte.
// Three multiplications join neighbours: bytes into pairs, pairs into fours, fours into eight.
inline uint32_t eight_digits(uint64_t digits) {
  digits = (digits * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
  digits = (digits * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>((digits * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
}

}  // namespace sse2

// The common plain decimal token, a sign and one to seven digits, where the buffer holds nine units
// from it (eight read at once and the blank after a full eight): read in place without a test per
// digit, with the length and value of plain_decimal_in_buffer. 0 for every other case, longer
// plain tokens among them, which the general route reads (in place, the portable way).
[[gnu::always_inline]] inline int32_t read_plain_decimal(const char16_t* token, int32_t available, int32_t& value) {
  if (available < 9) return 0;
  const bool negative = token[0] == u'-';
  const int32_t sign = negative || token[0] == u'+';
  sse2::Units8 units;
  std::memcpy(&units, token, sizeof units);
  // A digit's value, where the unit is one. (The '0' as a plain 16-bit number: one compiler the
  // fuzz build uses fails on a char16_t beside a vector.)
  const sse2::Bytes8 digit_bytes = __builtin_convertvector(units - static_cast<uint16_t>(u'0'), sse2::Bytes8);
  uint64_t digit_values;
  std::memcpy(&digit_values, &digit_bytes, sizeof digit_values);
  // The digits run up to the first other unit, which must be the blank that ends the token. Eight
  // digits in a row count as seven here: the eighth, no blank, leaves them to the general route.
  const int32_t count = std::countr_zero(sse2::non_digit_pairs(units) >> 2 * sign | 0x4000u) / 2;
  if (count == 0 || !is_blank(token[sign + count])) return 0;
  // Shifting out the sign's place, then shifting the digits to the end of the eight places, leaves
  // zeros before them and drops what followed them.
  const uint32_t magnitude = sse2::eight_digits(digit_values >> 8 * sign << 8 * (8 - count));
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return sign + count;
}

}  // namespace paramlab
