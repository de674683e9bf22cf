// Reading whole numbers from text files: skipping blanks, collecting a token, converting it.
#include <string>

#include "ascii.h"
#include "error_numbers.h"
#include "text.h"
#include "text_mode.h"
#include "widestr.h"

namespace paramlab {

namespace {

constexpr int32_t TOKEN_LIMIT = 255;
constexpr uint32_t MAXSINTVALUE = 2147483647u;
constexpr uint32_t MAXUINTVALUE = 4294967295u;

inline bool at_end(const TEXTREC& f) { return f.BUFPOS >= f.BUFEND || (CTRLZMARKSEOF && f.BUFPTR[f.BUFPOS] == 26); }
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
      if (!is_blank(c) || (ctrlz_ends && c == 26)) {
        F.BUFPOS = pos;
        return true;
      }
    }
    F.BUFPOS = end;
    refill(F);
    if (at_end(F)) return true;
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

}  // namespace

bool NEXTCHAR(TEXTREC& F, char16_t* S, int32_t& S_LEN) {
  if (at_end(F)) return false;
  if (S_LEN < TOKEN_LIMIT) S[S_LEN++] = F.BUFPTR[F.BUFPOS];
  F.BUFPOS += 1;
  if (F.BUFPOS >= F.BUFEND) refill(F);
  return true;
}

bool IGNORESPACES(TEXTREC& F) { return skip_blanks(F); }

void READNUMERIC(TEXTREC& F, char16_t* S, int32_t& S_LEN) {
  for (;;) {
    if (at_end(F)) return;
    const char16_t* buffer = F.BUFPTR;
    const int32_t end = F.BUFEND;
    int32_t pos = F.BUFPOS;
    for (;;) {
      if (S_LEN < TOKEN_LIMIT) S[S_LEN++] = buffer[pos];
      ++pos;
      if (pos >= end) break;
      // A blank ends the token; Ctrl+Z, code 26, is one.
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

void read_text_sint(TEXTREC& F, int32_t& L) {
  L = 0;
  if (!may_read(F)) return;
  if (F.BUFPOS >= F.BUFEND) refill(F);
  char16_t HS[TOKEN_LIMIT];
  int32_t HS_LEN = 0;
  if (skip_blanks(F)) {
    if (at_end(F)) return;
    if (plain_decimal_in_buffer(F, L)) return;
    READNUMERIC(F, HS, HS_LEN);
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

int32_t val_sint_wide(int32_t DESTSIZE, const char16_t* S, int32_t S_LEN, int32_t& CODE) {
  if (S_LEN > TOKEN_LIMIT) {
    CODE = 256;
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
