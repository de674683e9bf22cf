// The UTF-8 byte form of wide text: the encoder, the decoder and the test for a cut-off sequence.
#pragma once

#include <cstdint>

namespace paramlab {

uint32_t UNICODETOUTF8(uint8_t* DEST, uint32_t MAXDESTBYTES, const char16_t* SOURCE, uint32_t SOURCECHARS);
uint32_t UTF8TOUNICODE(char16_t* DEST, uint32_t MAXDESTCHARS, const uint8_t* SOURCE, uint32_t SOURCEBYTES,
                       uint32_t& CONSUMED);

// Length of the incomplete UTF-8 sequence at the end of bytes (0 when the bytes end on a whole
// character or on an ill-formed one, which the decoder replaces).
uint32_t utf8_incomplete_tail(const uint8_t* bytes, uint32_t count);

}  // namespace paramlab
