// Reading whole numbers from text files: skipping blanks, collecting a token, converting it.
#include <string>

#include "error_numbers.h"
#include "number_syntax.h"
// The processor's own reading of a plain decimal token, or the portable one, as the platform file
// names it (PARAMLAB_PLAIN_DECIMAL_HEADER in cmake/platforms/).
#include PARAMLAB_PLAIN_DECIMAL_H
#include "text.h"
#include "text_mode.h"
#include "text_readnum.h"
#include "unicode/ascii.h"
#include "unicode/widestr.h"

namespace paramlab {

namespace {

constexpr uint32_t MAXSINTVALUE = 2147483647u;
constexpr uint32_t MAXUINTVALUE = 4294967295u;

inline bool at_end(const TEXTREC& f) { return f.BUFPOS >= f.BUFEND || (CTRLZMARKSEOF && f.BUFPTR[f.BUFPOS] == CTRL_Z); }
inline void refill(TEXTREC& f) { f.INOUTFUNC(f); }

// IGNORESPACES and READNUMERIC take whole runs of the buffer at a time; they consume, stop and
// refill exactly where a step a unit at a time (consume the current unit, refill once the buffer
// is used up) would. Both are inline in the general route, so that a refill made from them is made
// in the reader's own frame (docs/architecture.md says why).

// Skips the blanks before a token, crossing refills, and stops in front of a Ctrl+Z that marks the
// end. False when the file is at its end at once; true does not promise a token (test at_end).
[[gnu::always_inline]] inline bool IGNORESPACES(TEXTREC& F) {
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

// Collects the token at the current unit, which is no blank, into S: up to the blank that ends it,
// the end of the input, or TOKEN_LIMIT units, whose followers stay for the next token.
[[gnu::always_inline]] inline void READNUMERIC(TEXTREC& F, char16_t* S, int32_t& S_LEN) {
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

}  // namespace

[[gnu::noinline]] void read_text_sint_general(TEXTREC& F, int32_t& L) {
  L = 0;
  if (!may_read(F)) return;
  if (F.BUFPOS >= F.BUFEND) refill(F);
  char16_t HS[TOKEN_LIMIT];
  int32_t HS_LEN = 0;
  if (IGNORESPACES(F)) {
    if (at_end(F)) return;
    // A plain token that the fast path left (a refill brought it, or it is longer than the fast
    // path takes), still read in place.
    if (int32_t length = plain_decimal_in_buffer(F.BUFPTR + F.BUFPOS, F.BUFEND - F.BUFPOS, L)) {
      F.BUFPOS += length;
      return;
    }
    READNUMERIC(F, HS, HS_LEN);
  }
  if (HS_LEN == 0) return;
  // The plain decimal token, the common one, converted as the general conversion would.
  if (plain_decimal(HS, HS_LEN, L) == HS_LEN) return;
  int32_t code = 0;
  L = val_sint_wide(4, HS, HS_LEN, code);
  if (code != 0) {
    INOUTRES() = io_result::invalid_numeric_format;
    L = 0;
  }
}

// The common case first: an open input, no earlier error, the blanks and a plain decimal token in
// the buffer with the blank after it. It needs no room for a token and leaves the rest to the
// general route.
void read_text_sint(TEXTREC& F, int32_t& L) {
  if (INOUTRES() == 0 && F.MODE == FMINPUT) {
    const char16_t* buffer = F.BUFPTR;
    const int32_t end = F.BUFEND;
    int32_t pos = F.BUFPOS;
    // Ctrl+Z, where it marks the end, is the general route's to judge.
    while (pos < end && is_blank(buffer[pos]) && buffer[pos] != CTRL_Z) ++pos;
    if (pos < end) {
      if (int32_t length = read_plain_decimal(buffer + pos, end - pos, L)) {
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
