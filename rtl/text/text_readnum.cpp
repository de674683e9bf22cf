// Reading whole numbers from text files: skipping blanks, collecting a token, converting it.
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "error_numbers.h"
#include "text.h"
#include "text_mode.h"
#include "unicode/ascii.h"
#include "unicode/widestr.h"

namespace paramlab {

namespace {

constexpr int32_t TOKEN_LIMIT = 255;
constexpr uint32_t MAXSINTVALUE = 2147483647u;
constexpr uint32_t MAXUINTVALUE = 4294967295u;

inline bool at_end(const TEXTREC& f) { return f.BUFPOS >= f.BUFEND || (CTRLZMARKSEOF && f.BUFPTR[f.BUFPOS] == CTRL_Z); }
inline bool is_blank(char16_t c) { return c <= 32; }
inline void refill(TEXTREC& f) { f.INOUTFUNC(f); }

// The loops of skip_blanks and READNUMERIC take whole runs of the buffer at a time; they consume,
// stop and refill exactly where NEXTCHAR, taken a character at a time, would.

// IGNORESPACES, inline for the reading of numbers.
inline bool skip_blanks(TEXTREC& F) {
  if (at_end(F)) return false;
  const bool ctrlz_ends = CTRLZMARKSEOF;
  for (;;) {
    const char16_t* buffer = F.BUFPTR;
    const int32_t end = F.BUFEND;
    for (int32_t pos = F.BUFPOS; pos < end; ++pos) {
      char16_t c = buffer[pos];
      if (!is_blank(c) || (ctrlz_ends && c == CTRL_Z)) {
        F.BUFPOS = pos;
        return true;
      }
    }
    F.BUFPOS = end;
    refill(F);
    if (at_end(F)) return true;
  }
}

// READNUMERIC, inline in the general route: a token cut by the end of the buffer refills from
// here, in the reader's own frame (docs/architecture.md says why).
[[gnu::always_inline]] inline void collect_token(TEXTREC& F, char16_t* S, int32_t& S_LEN) {
  for (;;) {
    if (at_end(F)) return;
    const char16_t* buffer = F.BUFPTR;
    const int32_t end = F.BUFEND;
    int32_t pos = F.BUFPOS;
    for (;;) {
      if (S_LEN < TOKEN_LIMIT) S[S_LEN++] = buffer[pos];
      ++pos;
      if (pos >= end) break;
      // A blank ends the token; Ctrl+Z is one.
      if (S_LEN >= TOKEN_LIMIT || is_blank(buffer[pos])) {
        F.BUFPOS = pos;
        return;
      }
    }
    F.BUFPOS = pos;
    refill(F);
    if (S_LEN >= TOKEN_LIMIT) return;
    if (F.BUFPOS >= F.BUFEND) return;
    if (is_blank(F.BUFPTR[F.BUFPOS])) return;
  }
}

// The common token, an optional sign and one to nine decimal digits, which cannot overflow: its
// value, as the general conversion gives it. False for every other token.
inline bool plain_decimal(const char16_t* token, int32_t length, int32_t& value) {
  int32_t i = token[0] == u'-' || token[0] == u'+' ? 1 : 0;
  if (length - i < 1 || length - i > 9) return false;
  int32_t magnitude = 0;
  for (; i < length; ++i) {
    uint32_t digit = static_cast<uint32_t>(token[i]) - u'0';
    if (digit > 9) return false;
    magnitude = magnitude * 10 + static_cast<int32_t>(digit);
  }
  value = token[0] == u'-' ? -magnitude : magnitude;
  return true;
}

// The same token where it lies in the buffer, followed there by the blank that ends it: read in
// place, with the buffer left just after it, as collecting the token would leave it. False,
// with nothing consumed, for every other case.
inline bool plain_decimal_in_buffer(TEXTREC& F, int32_t& value) {
  const char16_t* buffer = F.BUFPTR;
  const int32_t end = F.BUFEND;
  int32_t pos = F.BUFPOS;
  const bool negative = buffer[pos] == u'-';
  if (negative || buffer[pos] == u'+') ++pos;
  const int32_t first = pos;
  uint32_t magnitude = 0;  // a tenth digit may wrap it; such a token is not taken here
  for (; pos < end && pos - first < 10; ++pos) {
    uint32_t digit = static_cast<uint32_t>(buffer[pos]) - u'0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  const int32_t digits = pos - first;
  if (digits < 1 || digits > 9 || pos >= end || !is_blank(buffer[pos])) return false;
  F.BUFPOS = pos;
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

#if defined(__SSE2__)
// Eight units at a time in one vector register (SSE2, on x86-64). A vector of eight bytes read as a
// 64-bit word has its first byte lowest.
static_assert(std::endian::native == std::endian::little);
using Units8 = uint16_t __attribute__((vector_size(16)));
using Bytes8 = uint8_t __attribute__((vector_size(8)));

// A bit per unit of the eight, the first in bit 0, set where the unit is not a decimal digit.
inline uint32_t non_digits(const Units8& units) {
  // Adding 0x7FD0 moves '0' to '9' onto the ten lowest signed values and every other unit above
  // them: one compare marks the others, and a byte of each mark gives its bit.
  __m128i biased;
  std::memcpy(&biased, &units, sizeof biased);
  biased = _mm_add_epi16(biased, _mm_set1_epi16(0x7FD0));
  const __m128i others = _mm_cmpgt_epi16(biased, _mm_set1_epi16(INT16_MIN + 9));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(others, others))) & 0xFF;
}

// The value of eight decimal digits, one a byte, the first (most significant) in the lowest byte.
// Three multiplications join neighbours: bytes into pairs, pairs into fours, fours into eight.
inline uint32_t eight_digits(uint64_t digits) {
  digits = (digits * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
  digits = (digits * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>((digits * (10000 * (uint64_t{1} << 32) + 1)) >> 32);
}
#endif

// The plain token of one to seven digits after an optional sign that starts at pos, when the
// buffer holds nine units from there (eight read at once and the blank after a full eight): read
// in place, with SSE2 without a test per digit. Its length, or 0 for every other case, which the
// general route then reads.
inline int32_t short_decimal_in_buffer(const TEXTREC& F, int32_t pos, int32_t& value) {
  const char16_t* token = F.BUFPTR + pos;
  if (F.BUFEND - pos < 9) return 0;
  const bool negative = token[0] == u'-';
  const int32_t sign = negative || token[0] == u'+';
#if defined(__SSE2__)
  Units8 units;
  std::memcpy(&units, token, sizeof units);
  // A digit's value, where the unit is one. (The '0' as a plain 16-bit number: one compiler the
  // fuzz build uses fails on a char16_t beside a vector.)
  const Bytes8 digit_bytes = __builtin_convertvector(units - static_cast<uint16_t>(u'0'), Bytes8);
  uint64_t digit_values;
  std::memcpy(&digit_values, &digit_bytes, sizeof digit_values);
  // The digits run up to the first other unit, which must be the blank that ends the token. Eight
  // digits in a row count as seven here: the eighth, no blank, leaves them to the general route.
  const int32_t count = std::countr_zero(non_digits(units) >> sign | 0x80u);
  if (count == 0 || !is_blank(token[sign + count])) return 0;
  // Shifting out the sign's place, then shifting the digits to the end of the eight places, leaves
  // zeros before them and drops what followed them.
  const uint32_t magnitude = eight_digits(digit_values >> 8 * sign << 8 * (8 - count));
#else
  // Without vector registers (the 32-bit build), whose emulation costs more than it saves: a digit
  // at a time.
  uint32_t magnitude = 0;
  int32_t count = 0;
  for (; count < 7; ++count) {
    const uint32_t digit = static_cast<uint32_t>(token[sign + count]) - u'0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  if (count == 0 || !is_blank(token[sign + count])) return 0;
#endif
  value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return sign + count;
}

}  // namespace

bool NEXTCHAR(TEXTREC& F, char16_t* S, int32_t& S_LEN) {
  if (at_end(F)) return false;
  if (S_LEN < TOKEN_LIMIT) S[S_LEN++] = F.BUFPTR[F.BUFPOS];
  F.BUFPOS += 1;
  if (F.BUFPOS >= F.BUFEND) refill(F);
  return true;
}

bool IGNORESPACES(TEXTREC& F) { return skip_blanks(F); }

void READNUMERIC(TEXTREC& F, char16_t* S, int32_t& S_LEN) { collect_token(F, S, S_LEN); }

namespace {

// Every case of read_text_sint: the refills, long and cut tokens, other bases, errors.
[[gnu::noinline]] void read_text_sint_general(TEXTREC& F, int32_t& L) {
  L = 0;
  if (!may_read(F)) return;
  if (F.BUFPOS >= F.BUFEND) refill(F);
  char16_t HS[TOKEN_LIMIT];
  int32_t HS_LEN = 0;
  if (skip_blanks(F)) {
    if (at_end(F)) return;
    if (plain_decimal_in_buffer(F, L)) return;
    collect_token(F, HS, HS_LEN);
  }
  if (HS_LEN == 0) return;
  if (plain_decimal(HS, HS_LEN, L)) return;
  int32_t code = 0;
  L = val_sint_wide(4, HS, HS_LEN, code);
  if (code != 0) {
    INOUTRES = io_result::invalid_numeric_format;
    L = 0;
  }
}

}  // namespace

// The common case first: an open input, no earlier error, the blanks and a short plain token in the
// buffer. It needs no room for a token and leaves the rest to the general route.
void read_text_sint(TEXTREC& F, int32_t& L) {
  if (INOUTRES == 0 && F.MODE == FMINPUT) {
    const char16_t* buffer = F.BUFPTR;
    const int32_t end = F.BUFEND;
    int32_t pos = F.BUFPOS;
    // Ctrl+Z, where it marks the end, is the general route's to judge.
    while (pos < end && is_blank(buffer[pos]) && buffer[pos] != CTRL_Z) ++pos;
    if (pos < end) {
      if (int32_t length = short_decimal_in_buffer(F, pos, L)) {
        F.BUFPOS = pos + length;
        return;
      }
    }
  }
  read_text_sint_general(F, L);
}

int32_t val_sint_wide(int32_t DESTSIZE, const char16_t* S, int32_t S_LEN, int32_t& CODE) {
  if (S_LEN > TOKEN_LIMIT) {
    CODE = CODE_TOKEN_TOO_LONG;
    return 0;
  }
  ShortString s;
  // A token of ASCII, as every number is, is its own 8-bit form.
  if (S_LEN > 0 && wide2ansi_keeps_ascii() && narrow_ascii(S, S_LEN, reinterpret_cast<uint8_t*>(s.TEXT))) {
    s.LEN = static_cast<uint8_t>(S_LEN);
    return val_sint(DESTSIZE, s, CODE);
  }
  std::string narrow;
  if (S_LEN > 0) WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(S, narrow, S_LEN);
  s.assign(narrow.data(), narrow.size());
  return val_sint(DESTSIZE, s, CODE);
}

int32_t INITVAL(const ShortString& S, bool& NEGATIV, uint8_t& BASE) {
  int32_t pos = 1;
  const int32_t len = S.LEN;
  auto at = [&](int32_t p) { return S.TEXT[p - 1]; };
  while (pos <= len && (at(pos) == ' ' || at(pos) == '\t')) ++pos;
  NEGATIV = false;
  if (pos <= len) {
    if (at(pos) == '-') {
      NEGATIV = true;
      ++pos;
    } else if (at(pos) == '+') {
      ++pos;
    }
  }
  BASE = 10;
  if (pos <= len) {
    switch (at(pos)) {
      case '$':
        BASE = 16;
        ++pos;
        break;
      case '%':
        BASE = 2;
        ++pos;
        break;
      case '&':
        BASE = 8;
        ++pos;
        break;
      case '0':
        if (pos < len && (at(pos + 1) == 'x' || at(pos + 1) == 'X')) {
          BASE = 16;
          pos += 2;
        }
        break;
    }
  }
  while (pos < len && at(pos) == '0') ++pos;
  return pos;
}

int32_t val_sint(int32_t DESTSIZE, const ShortString& S, int32_t& CODE) {
  bool negative = false;
  uint8_t base = 10;
  CODE = INITVAL(S, negative, base);
  if (CODE > S.LEN) return 0;
  const uint32_t max_prev = MAXUINTVALUE / base;
  const uint32_t max_new = base == 10 ? MAXSINTVALUE + (negative ? 1u : 0u) : MAXUINTVALUE;
  uint32_t temp = 0;
  for (; CODE <= S.LEN; ++CODE) {
    char c = S.TEXT[CODE - 1];
    uint32_t u = 16;
    if (c >= '0' && c <= '9') u = static_cast<uint32_t>(c - '0');
    else if (c >= 'A' && c <= 'F') u = static_cast<uint32_t>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') u = static_cast<uint32_t>(c - 'a' + 10);
    uint32_t prev = temp;
    temp *= base;
    if (u >= base || max_new - u < temp || prev > max_prev) return 0;
    temp += u;
  }
  CODE = 0;
  uint32_t result = negative ? 0u - temp : temp;
  if (!negative && base != 10) {
    if (DESTSIZE == 1) result = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(result)));
    else if (DESTSIZE == 2) result = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(result)));
  }
  return static_cast<int32_t>(result);
}

}  // namespace paramlab
