// UTF-8 and UTF-16 conversions shared by the layer's character-set, console and file-name code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posix_layer {

struct Utf8Decoded {
  size_t consumed;  // bytes turned into units
  bool ill_formed;  // some bytes became U+FFFD
};

// Appends the UTF-16 form of bytes to units: a four-byte sequence becomes a surrogate pair and each
// maximal ill-formed subpart one U+FFFD. Unless at_end, a sequence cut off by the end of the bytes
// is left unconsumed for the caller to complete with the next bytes.
Utf8Decoded utf8_to_utf16(std::string_view bytes, bool at_end, std::u16string& units);

// Appends the UTF-8 form of units to bytes: a surrogate pair becomes its four-byte form and a lone
// surrogate EF BF BD. Returns whether a lone surrogate was met.
bool utf16_to_utf8(std::u16string_view units, std::string& bytes);

// The same into bytes, which holds capacity bytes: three a unit always suffice. Gives the number
// of bytes written; allocates nothing.
size_t utf16_to_utf8(std::u16string_view units, char* bytes, size_t capacity);

}  // namespace posix_layer
