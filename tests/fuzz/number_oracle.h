// An independent model of the whole-number syntax, written from its rules: the fuzzers compare the runtime with it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace paramlab::fuzz {

struct NumberVerdict {
  int32_t value;  // 0 on an error
  int32_t code;   // 0, or the 1-based position where the number went wrong
  bool minus;     // the sign read
  int base;       // the base read
};

// The verdict on an 8-bit text of at most 255 characters for a destination of 1, 2 or 4 bytes.
// Grammar: blanks (space, tab)* sign? prefix? digit+. A prefix is $ (16), % (2), & (8) or 0x/0X (16).
// Decimal may reach 2^31 - 1 (2^31 with a minus sign); the other bases any 32-bit pattern.
inline NumberVerdict model_number(std::string_view s, int dest_size) {
  const int64_t n = static_cast<int64_t>(s.size());
  int64_t i = 0;  // 0-based
  while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool minus = false;
  if (i < n && (s[i] == '-' || s[i] == '+')) minus = s[i++] == '-';
  int base = 10;
  if (i < n) {
    if (s[i] == '$') base = 16, ++i;
    else if (s[i] == '%') base = 2, ++i;
    else if (s[i] == '&') base = 8, ++i;
    else if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
  }
  if (i >= n) return {0, static_cast<int32_t>(i + 1), minus, base};  // nothing left to be a digit
  const uint64_t limit = base == 10 ? (minus ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
  uint64_t magnitude = 0;
  for (; i < n; ++i) {
    const char c = s[i];
    int digit = 99;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) return {0, static_cast<int32_t>(i + 1), minus, base};
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return {0, static_cast<int32_t>(i + 1), minus, base};
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (minus) bits = ~bits + 1u;
  int64_t value = bits >= 0x80000000u ? static_cast<int64_t>(bits) - 0x100000000ll : bits;
  if (!minus && base != 10 && dest_size == 1)
    value = (bits & 0x80u) ? static_cast<int64_t>(bits & 0xFFu) - 256 : bits & 0xFFu;
  if (!minus && base != 10 && dest_size == 2)
    value = (bits & 0x8000u) ? static_cast<int64_t>(bits & 0xFFFFu) - 65536 : bits & 0xFFFFu;
  return {static_cast<int32_t>(value), 0, minus, base};
}

// A wide token as the syntax reads it after the runtime's conversion to the 8-bit code page, as far
// as the syntax can tell (token_narrowing.cpp): ASCII units are themselves; on Linux (UTF-8) every
// other unit becomes bytes of 0x80 and above, which no rule takes, so one such byte stands for
// them; on Windows the system's conversion to its ANSI code page gives each other character its
// closest match (full-width digits are digits there, `ą` is `a` under code page 1252).
std::string narrow_token(const char16_t* units, size_t count);

}  // namespace paramlab::fuzz
