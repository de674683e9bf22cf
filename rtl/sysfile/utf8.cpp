// The UTF-8 byte form: encoding wide text and decoding it, with the decoder's replacement rules.
#include "utf8.h"

#include "unicode/ascii.h"
#include "utf_units.h"

namespace paramlab {

namespace {

// The runtime's own rule beside the table of well-formed UTF-8: three-byte forms of surrogates
// (ED A0..BF) are accepted, because wide text written by older versions holds them (a pair as six
// bytes, a lone surrogate as three).
inline utf::Utf8Lead lead_of(uint8_t b) {
  if (b == 0xED) return {3, 0x80, 0xBF};
  return utf::utf8_lead(b);
}

}  // namespace

uint32_t UNICODETOUTF8(uint8_t* DEST, uint32_t MAXDESTBYTES, const char16_t* SOURCE, uint32_t SOURCECHARS) {
  if (!SOURCE) return 0;
  uint32_t i = 0;
  uint32_t n = 0;
  while (i < SOURCECHARS && n < MAXDESTBYTES) {
    // Runs of ASCII, the common text, a byte a unit: a block at a time while whole blocks are
    // ASCII (a block that is not is written over below), then one by one.
    // The lengths first: a block that ends the text leaves i at its end.
    while (SOURCECHARS - i >= ASCII_BLOCK && MAXDESTBYTES - n >= ASCII_BLOCK && SOURCE[i] < 0x80 &&
           narrow_ascii(SOURCE + i, ASCII_BLOCK, DEST + n)) {
      i += ASCII_BLOCK;
      n += ASCII_BLOCK;
    }
    while (i < SOURCECHARS && n < MAXDESTBYTES && SOURCE[i] < 0x80) DEST[n++] = static_cast<uint8_t>(SOURCE[i++]);
    if (i == SOURCECHARS || n == MAXDESTBYTES) break;
    char32_t u = SOURCE[i];
    uint32_t units = 1;
    // A surrogate pair is one character: its four-byte form is what other programs read. A lone
    // surrogate keeps the three-byte form of its value, which this decoder reads back.
    if (utf::is_high_surrogate(u) && i + 1 < SOURCECHARS && utf::is_low_surrogate(SOURCE[i + 1])) {
      u = utf::code_point_of_pair(u, SOURCE[i + 1]);
      units = 2;
    }
    if (utf::utf8_length(u) > MAXDESTBYTES - n) break;
    n += utf::encode_utf8(u, DEST + n);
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
    // Runs of ASCII, the common text, a unit a byte: a block at a time while whole blocks are
    // ASCII (a block that is not is written over below), then one by one.
    // The lengths first: a block that ends the bytes leaves i at their end.
    while (SOURCEBYTES - i >= ASCII_BLOCK && MAXDESTCHARS - j >= ASCII_BLOCK && SOURCE[i] < 0x80 &&
           widen_ascii(SOURCE + i, ASCII_BLOCK, DEST + j)) {
      i += ASCII_BLOCK;
      j += ASCII_BLOCK;
    }
    while (j < MAXDESTCHARS && i < SOURCEBYTES && SOURCE[i] < 0x80) DEST[j++] = SOURCE[i++];
    if (j == MAXDESTCHARS || i == SOURCEBYTES) break;
    uint8_t b = SOURCE[i];
    utf::Utf8Lead lead = lead_of(b);
    uint32_t available = SOURCEBYTES - i;
    uint32_t k = lead.length ? utf::utf8_valid_prefix(SOURCE + i, available, lead) : 1;
    if (lead.length && k < lead.length && k == available) break;  // cut off: left for the next read
    if (k < lead.length || lead.length == 0) {
      // Ill-formed: one replacement character for the longest valid prefix, and the text goes on.
      DEST[j++] = utf::replacement_character;
      i += k;
      continue;
    }
    char32_t c = utf::utf8_value(SOURCE + i, lead.length);
    if (c < 0x10000) {
      DEST[j++] = static_cast<char16_t>(c);
    } else {
      if (MAXDESTCHARS - j < 2) break;  // the pair does not fit: left for the next read
      DEST[j++] = utf::high_surrogate_of(c);
      DEST[j++] = utf::low_surrogate_of(c);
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
    if (!utf::is_continuation(b)) {
      utf::Utf8Lead lead = lead_of(b);
      if (lead.length > back && utf::utf8_valid_prefix(bytes + count - back, back, lead) == back) return back;
      return 0;
    }
  }
  return 0;
}

}  // namespace paramlab
