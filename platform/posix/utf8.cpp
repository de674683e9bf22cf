// The layer's codec: UTF-8 to UTF-16 and back, for the ANSI code page, the console and file names.
#include "utf8.h"

#include "utf_units.h"

namespace posix_layer {

namespace {

void append_code_point(std::u16string& units, char32_t c) {
  if (c < 0x10000) {
    units.push_back(static_cast<char16_t>(c));
  } else {
    units.push_back(utf::high_surrogate_of(c));
    units.push_back(utf::low_surrogate_of(c));
  }
}

// The code point that starts at units[i], i left at its last unit: a pair is one code point, a
// lone surrogate becomes U+FFFD and sets lone.
char32_t code_point_at(std::u16string_view units, size_t& i, bool& lone) {
  const char32_t c = units[i];
  if (utf::is_high_surrogate(c) && i + 1 < units.size() && utf::is_low_surrogate(units[i + 1])) {
    return utf::code_point_of_pair(c, units[++i]);
  }
  if (utf::is_surrogate(c)) {
    lone = true;
    return utf::replacement_character;
  }
  return c;
}

void append_utf8(std::string& bytes, char32_t c) {
  uint8_t form[4];
  uint32_t n = utf::encode_utf8(c, form);
  bytes.append(reinterpret_cast<const char*>(form), n);
}

}  // namespace

// The layer's rules: only well-formed sequences are accepted (no three-byte surrogates), and a
// sequence cut off by the end of the bytes is an error at the end of the text only.
Utf8Decoded utf8_to_utf16(std::string_view bytes, bool at_end, std::u16string& units) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size();
  size_t i = 0;
  bool ill_formed = false;
  while (i < n) {
    uint8_t b = s[i];
    if (b < 0x80) {
      units.push_back(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    utf::Utf8Lead lead = utf::utf8_lead(b);
    size_t k = lead.length ? utf::utf8_valid_prefix(s + i, n - i, lead) : 1;
    if (k == lead.length) {
      append_code_point(units, utf::utf8_value(s + i, lead.length));
      i += k;
      continue;
    }
    if (lead.length && i + k == n && !at_end) break;
    units.push_back(utf::replacement_character);
    ill_formed = true;
    i += k;
  }
  return {i, ill_formed};
}

// A lone surrogate, which has no UTF-8 form other programs accept, is written as U+FFFD (EF BF BD).
size_t utf16_to_utf8(std::u16string_view units, char* bytes, size_t capacity) {
  size_t n = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    bool lone = false;
    const char32_t c = code_point_at(units, i, lone);
    uint8_t form[4];
    uint32_t length = utf::encode_utf8(c, form);
    if (length > capacity - n) break;
    for (uint32_t k = 0; k < length; ++k) bytes[n++] = static_cast<char>(form[k]);
  }
  return n;
}

bool utf16_to_utf8(std::u16string_view units, std::string& bytes) {
  bool lone = false;
  for (size_t i = 0; i < units.size(); ++i) append_utf8(bytes, code_point_at(units, i, lone));
  return lone;
}

}  // namespace posix_layer
