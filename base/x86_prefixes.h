// The prefixes of an x86 instruction, shared by the runtime's prefetch test and the layer's test for a privileged
// instruction.
#pragma once

#include <cstddef>
#include <cstdint>

// Header-only and free of any platform, as the UTF units are: a table of the instruction set, not
// a test of the processor it runs on. Which mode the bytes are decoded in is the caller's to say.
namespace x86 {

// An instruction is at most fifteen bytes long, prefixes included.
constexpr size_t max_instruction_length = 15;

// The legacy prefixes of both modes: the segment overrides, operand and address size, lock and
// the two repeats.
constexpr bool is_legacy_prefix(uint8_t b) {
  switch (b) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3: return true;
    default: return false;
  }
}

// 40..4F: the REX prefixes in 64-bit mode; in 32-bit mode the one-byte inc and dec, instructions
// of their own.
constexpr bool is_rex_prefix(uint8_t b) { return (b & 0xF0) == 0x40; }

constexpr bool is_prefix(uint8_t b, bool long_mode) { return is_legacy_prefix(b) || (long_mode && is_rex_prefix(b)); }

// How many of the first n bytes of code are prefixes: the offset of the opcode, or n when every
// byte is one.
constexpr size_t prefix_length(const uint8_t* code, size_t n, bool long_mode) {
  size_t i = 0;
  while (i < n && is_prefix(code[i], long_mode)) ++i;
  return i;
}

}  // namespace x86
