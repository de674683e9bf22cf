// The syntax of whole numbers that every way of reading one shares: blanks, tokens, the plain decimal token.
#pragma once

#include <cstdint>

namespace paramlab {

// A token holds at most this many units; the units after them begin the next token.
constexpr int32_t TOKEN_LIMIT = 255;
// CODE is 0 for a number, else the place of the first character that is not one; a token too long
// for any string val_sint reads gives CODE_TOKEN_TOO_LONG, a place past every character.
constexpr int32_t CODE_TOKEN_TOO_LONG = TOKEN_LIMIT + 1;

// A blank ends a token: every unit from 0 to 32, and no other.
inline bool is_blank(char16_t c) { return c <= 32; }

// The plain decimal token: an optional sign and one to nine decimal digits. None can overflow 32
// bits, so its value needs no bounds and is the one the general conversion gives.
constexpr int32_t PLAIN_DECIMAL_DIGITS = 9;

// The length of the plain decimal token that the count units from units begin with, and its value;
// 0, with value untouched, when they begin with anything else (no digit after the sign, or more
// than nine digits). Whether the token ends there is the caller's to judge.
inline int32_t plain_decimal(const char16_t* units, int32_t count, int32_t& value) {
  const char16_t* const digits = units + (units[0] == u'-' || units[0] == u'+');
  const char16_t* const end = units + count;
  const char16_t* unit = digits;
  uint32_t magnitude = 0;  // a tenth digit may wrap it; such a token is refused
  for (; unit < end; ++unit) {
    const uint32_t digit = static_cast<uint32_t>(*unit) - u'0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  // One to nine digits: the count less one, unsigned, below nine.
  if (static_cast<uint32_t>(unit - digits) - 1 >= PLAIN_DECIMAL_DIGITS) return 0;
  value = static_cast<int32_t>(units[0] == u'-' ? 0u - magnitude : magnitude);
  return static_cast<int32_t>(unit - units);
}

// plain_decimal_in_buffer near the end of the buffer, where a bound is tested at every digit.
inline int32_t plain_decimal_near_end(const char16_t* token, int32_t available, int32_t& value) {
  int32_t read = 0;
  const int32_t length = plain_decimal(token, available, read);
  if (length == 0 || length >= available || !is_blank(token[length])) return 0;
  value = read;
  return length;
}

// The plain decimal token at token in the buffer, followed among the available units by the blank
// that ends it: its length and value, read in place, as collecting and converting it would give
// them. 0, with value untouched, for any other token and for one that the end of the buffer cuts
// (the next refill may continue it). A fast path (read_plain_decimal, rtl/arch/<processor>/ or
// rtl/arch/portable/plain_decimal.h) takes no other tokens, with the same length and value, and at
// least the common ones, a sign and one to seven digits with nine units from them in the buffer;
// the portable one is this reading, which takes them all.
inline int32_t plain_decimal_in_buffer(const char16_t* token, int32_t available, int32_t& value) {
  const bool negative = token[0] == u'-';
  const int32_t sign = negative || token[0] == u'+';
  // Room for nine digits and the unit after them: no test of the bound at each digit.
  if (available < sign + PLAIN_DECIMAL_DIGITS + 1) return plain_decimal_near_end(token, available, value);
  uint32_t magnitude = 0;
  int32_t count = 0;
  for (; count < PLAIN_DECIMAL_DIGITS; ++count) {
    const uint32_t digit = static_cast<uint32_t>(token[sign + count]) - u'0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  // A tenth digit is no blank either.
  if (count == 0 || !is_blank(token[sign + count])) return 0;
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return sign + count;
}

}  // namespace paramlab
