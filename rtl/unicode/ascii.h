// ASCII runs: the text that every supported code page and the UTF-8 form map to themselves.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "arch/vector_units.h"
#include "widestr.h"

namespace paramlab {

// Every code page the runtime supports keeps the 128 ASCII characters at their own codes, and so
// do both moves of the manager that start-up installs. A move put there by anyone else keeps its
// say over all 8-bit text, ASCII included.
inline bool ansi2wide_keeps_ascii() {
  return WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC == WIN32ANSI2WIDEMOVE ||
         WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC == DEFAULTANSI2WIDEMOVE;
}
inline bool wide2ansi_keeps_ascii() {
  return WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC == WIN32WIDE2ANSIMOVE ||
         WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC == DEFAULTWIDE2ANSIMOVE;
}

// Whether count bytes are all ASCII.
inline bool is_ascii(const char* bytes, int32_t count) {
  unsigned char seen = 0;
  for (int32_t i = 0; i < count; ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return seen < 0x80;
}

// The conversions below go in blocks of a fixed size, which the compiler turns into vector
// instructions, and finish the rest one by one.
constexpr int32_t ASCII_BLOCK = 16;

// Copies count units to bytes, each cut to its low byte; true when they were all ASCII, so that
// the bytes are their 8-bit form. (The copy is made either way: one pass serves the test and the
// conversion.)
inline bool narrow_ascii(const char16_t* __restrict units, int32_t count, uint8_t* __restrict bytes) {
  // One running mark per place in a block, gathered into one only at the end: the blocks do not
  // wait on each other's test.
  char16_t lanes[ASCII_BLOCK] = {};
  int32_t i = 0;
  for (; i + ASCII_BLOCK <= count; i += ASCII_BLOCK)
    for (int32_t k = 0; k < ASCII_BLOCK; ++k) {
      lanes[k] |= units[i + k];
      bytes[i + k] = static_cast<uint8_t>(units[i + k]);
    }
  char16_t seen = 0;
  for (int32_t k = 0; k < ASCII_BLOCK; ++k) seen |= lanes[k];
  for (; i < count; ++i) {
    seen |= units[i];
    bytes[i] = static_cast<uint8_t>(units[i]);
  }
  return seen < 0x80;
}

// Copies count bytes to units; true when they were all ASCII, so that the units are their wide form.
inline bool widen_ascii(const uint8_t* __restrict bytes, int32_t count, char16_t* __restrict units) {
  int32_t i = 0;
  uint8_t seen = 0;
  if constexpr (VECTOR_UNITS) {
    // One running mark per place, as in narrow_ascii: a single mark would be gathered across the
    // block's lanes at every block.
    uint8_t lanes[ASCII_BLOCK] = {};
    for (; i + ASCII_BLOCK <= count; i += ASCII_BLOCK)
      for (int32_t k = 0; k < ASCII_BLOCK; ++k) {
        lanes[k] |= bytes[i + k];
        units[i + k] = bytes[i + k];
      }
    for (int32_t k = 0; k < ASCII_BLOCK; ++k) seen |= lanes[k];
  } else {
    // Without vector instructions those blocks go a byte at a time; four bytes go at once in a
    // machine word instead: one load and one mark for the four, two stores of two units each.
    static_assert(std::endian::native == std::endian::little);
    uint32_t seen_words = 0;
    const int32_t whole_words = count & ~3;
    for (; i < whole_words; i += 4) {
      uint32_t word;
      std::memcpy(&word, bytes + i, sizeof word);
      seen_words |= word;
      const uint32_t first = (word & 0xFFu) | (word & 0xFF00u) << 8;
      const uint32_t second = (word >> 16 & 0xFFu) | (word >> 8 & 0xFF0000u);
      std::memcpy(units + i, &first, sizeof first);
      std::memcpy(units + i + 2, &second, sizeof second);
    }
    if ((seen_words & 0x80808080u) != 0) seen = 0x80;
  }
  for (; i < count; ++i) {
    seen |= bytes[i];
    units[i] = bytes[i];
  }
  return seen < 0x80;
}

}  // namespace paramlab
