// UTF-16 and UTF-8 building blocks that the runtime's codec and the layer's converter share.
#pragma once

#include <cstdint>

// Header-only and free of any platform, so that both sides of the interface can stand on it. Only
// what is the same for both lives here; each codec keeps its own rules for what it accepts and what
// it writes in place of what it cannot.
namespace utf {

constexpr char16_t replacement_character = 0xFFFD;

constexpr bool is_high_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool is_surrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// The code point of a surrogate pair, and the pair of a code point above U+FFFF.
constexpr char32_t code_point_of_pair(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
constexpr char16_t high_surrogate_of(char32_t c) { return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)); }
constexpr char16_t low_surrogate_of(char32_t c) { return static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)); }

constexpr bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The shape of a sequence by its lead byte, as the table of well-formed UTF-8 gives it: the length
// and the range its second byte must lie in, which refuses overlong forms, surrogates (ED A0..BF)
// and values above U+10FFFF where they start. Every further byte is 80..BF.
struct Utf8Lead {
  uint8_t length;  // 0: not a lead byte
  uint8_t second_min;
  uint8_t second_max;
};

constexpr Utf8Lead utf8_lead(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many of the available bytes at s form a valid prefix of the sequence that lead starts (1 when
// only the lead byte; lead.length when the whole sequence is there and valid).
constexpr uint32_t utf8_valid_prefix(const uint8_t* s, uint64_t available, Utf8Lead lead) {
  uint32_t k = 1;
  while (k < lead.length && k < available) {
    uint8_t b = s[k];
    bool ok = k == 1 ? (b >= lead.second_min && b <= lead.second_max) : is_continuation(b);
    if (!ok) break;
    ++k;
  }
  return k;
}

// The value of a whole, valid sequence of length bytes (2 to 4).
constexpr char32_t utf8_value(const uint8_t* s, uint32_t length) {
  char32_t c = s[0] & (0x7Fu >> length);
  for (uint32_t k = 1; k < length; ++k) c = (c << 6) | (s[k] & 0x3Fu);
  return c;
}

// The bytes of c's UTF-8 form; a surrogate has the three-byte form of its value.
constexpr uint32_t utf8_length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes c's UTF-8 form (c below 0x110000) to out, which has room for utf8_length(c) bytes; returns
// that length.
constexpr uint32_t encode_utf8(char32_t c, uint8_t* out) {
  uint32_t n = utf8_length(c);
  if (n == 1) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  for (uint32_t k = n - 1; k > 0; --k, c >>= 6) out[k] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  out[0] = static_cast<uint8_t>(((0xFF00u >> n) & 0xFF) | c);
  return n;
}

}  // namespace utf
