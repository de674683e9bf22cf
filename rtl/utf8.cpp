// The UTF-8 byte form: encoding wide text and decoding it, with the decoder's replacement rules.
#include "utf8.h"

namespace paramlab {

namespace {

inline bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool is_continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The shape of a sequence by its lead byte: its length and the range its second byte must lie in,
// so that overlong forms and values above U+10FFFF are refused where they start. Three-byte
// forms of surrogates (ED A0..BF) are accepted: wide text written by older versions holds them.
struct Lead {
  uint8_t length;  // 0: not a lead byte
  uint8_t second_min;
  uint8_t second_max;
};

inline Lead lead_of(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many bytes from s form a valid prefix of a sequence led by lead (1 when only the lead byte).
inline uint32_t valid_prefix(const uint8_t* s, uint32_t available, Lead lead) {
  uint32_t k = 1;
  while (k < lead.length && k < available) {
    uint8_t b = s[k];
    bool ok = k == 1 ? (b >= lead.second_min && b <= lead.second_max) : is_continuation(b);
    if (!ok) break;
    ++k;
  }
  return k;
}

}  // namespace

uint32_t UNICODETOUTF8(uint8_t* DEST, uint32_t MAXDESTBYTES, const char16_t* SOURCE, uint32_t SOURCECHARS) {
  if (!SOURCE) return 0;
  uint32_t i = 0;
  uint32_t n = 0;
  while (i < SOURCECHARS && n < MAXDESTBYTES) {
    uint32_t u = SOURCE[i];
    uint32_t units = 1;
    // A surrogate pair is one character: its four-byte form is what other programs read.
    if (is_high_surrogate(static_cast<char16_t>(u)) && i + 1 < SOURCECHARS &&
        is_low_surrogate(SOURCE[i + 1])) {
      u = 0x10000 + ((u - 0xD800) << 10) + (SOURCE[i + 1] - 0xDC00u);
      units = 2;
    }
    uint32_t need = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    if (need > MAXDESTBYTES - n) break;
    switch (need) {
      case 1:
        DEST[n] = static_cast<uint8_t>(u);
        break;
      case 2:
        DEST[n] = static_cast<uint8_t>(0xC0 | (u >> 6));
        DEST[n + 1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        break;
      case 3:
        DEST[n] = static_cast<uint8_t>(0xE0 | (u >> 12));
        DEST[n + 1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
        DEST[n + 2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        break;
      default:
        DEST[n] = static_cast<uint8_t>(0xF0 | (u >> 18));
        DEST[n + 1] = static_cast<uint8_t>(0x80 | ((u >> 12) & 0x3F));
        DEST[n + 2] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
        DEST[n + 3] = static_cast<uint8_t>(0x80 | (u & 0x3F));
    }
    n += need;
    i += units;
  }
  return n;
}

uint32_t UTF8TOUNICODE(char16_t* DEST, uint32_t MAXDESTCHARS, const uint8_t* SOURCE, uint32_t SOURCEBYTES,
                       uint32_t& CONSUMED) {
  CONSUMED = 0;
  if (!SOURCE) return 0;
  uint32_t i = 0;
  uint32_t j = 0;
  while (j < MAXDESTCHARS && i < SOURCEBYTES) {
    uint8_t b = SOURCE[i];
    if (b < 0x80) {
      DEST[j++] = b;
      i += 1;
      continue;
    }
    Lead lead = lead_of(b);
    uint32_t available = SOURCEBYTES - i;
    uint32_t k = lead.length ? valid_prefix(SOURCE + i, available, lead) : 1;
    if (lead.length && k < lead.length && k == available) break;  // cut off: left for the next read
    if (k < lead.length || lead.length == 0) {
      // Ill-formed: one replacement character for the longest valid prefix, and the text goes on.
      DEST[j++] = 0xFFFD;
      i += k;
      continue;
    }
    const uint8_t* s = SOURCE + i;
    if (lead.length == 2) {
      DEST[j++] = static_cast<char16_t>(((b & 0x1F) << 6) | (s[1] & 0x3F));
    } else if (lead.length == 3) {
      DEST[j++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
    } else {
      if (MAXDESTCHARS - j < 2) break;  // the pair does not fit: left for the next read
      uint32_t u = ((b & 0x07u) << 18) | ((s[1] & 0x3Fu) << 12) | ((s[2] & 0x3Fu) << 6) | (s[3] & 0x3Fu);
      u -= 0x10000;
      DEST[j++] = static_cast<char16_t>(0xD800 + (u >> 10));
      DEST[j++] = static_cast<char16_t>(0xDC00 + (u & 0x3FF));
    }
    i += lead.length;
  }
  CONSUMED = i;
  return j;
}

uint32_t utf8_incomplete_tail(const uint8_t* bytes, uint32_t count) {
  // A sequence is at most four bytes: look back over at most three for its lead.
  for (uint32_t back = 1; back <= 3 && back <= count; ++back) {
    uint8_t b = bytes[count - back];
    if (!is_continuation(b)) {
      Lead lead = lead_of(b);
      if (lead.length > back && valid_prefix(bytes + count - back, back, lead) == back) return back;
      return 0;
    }
  }
  return 0;
}

}  // namespace paramlab
