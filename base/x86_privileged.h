// The x86 instructions that only the system may run, shared by the layer's fault parts of both x86 processors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "x86_prefixes.h"

// Header-only and free of any platform, as the prefix table is.
namespace x86 {

// Whether the instruction whose first n bytes start at code (prefixes passed over) is one that user
// mode may not run: the protection fault it raises is the privileged-instruction exception. The
// opcodes are the same in both modes; only the prefixes differ.
constexpr bool privileged(const uint8_t* code, size_t n, bool long_mode) {
  size_t i = prefix_length(code, n, long_mode);
  if (i >= n) return false;
  switch (code[i]) {
    case 0xF4:  // hlt
    case 0xFA:  // cli
    case 0xFB:  // sti
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:  // in, out with an immediate port
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:  // in, out through dx
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:  // ins, outs
      return true;
    case 0x0F: break;
    default: return false;
  }
  if (++i >= n) return false;
  const uint8_t op = code[i];
  switch (op) {
    case 0x06:  // clts
    case 0x08:  // invd
    case 0x09:  // wbinvd
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:  // moves to and from control and debug registers
    case 0x30:  // wrmsr
    case 0x32:  // rdmsr
    case 0x35:  // sysexit
    case 0x07:  // sysret
      return true;
    case 0x00:    // lldt, ltr: reg field 2 and 3
    case 0x01: {  // lgdt, lidt, lmsw, invlpg: reg field 2, 3, 6 and 7 with a memory operand
      if (++i >= n) return false;
      const unsigned reg = (code[i] >> 3) & 7, mod = code[i] >> 6;
      if (op == 0x00) return reg == 2 || reg == 3;
      return (mod != 3 && (reg == 2 || reg == 3 || reg == 7)) || reg == 6;
    }
    default: return false;
  }
}

}  // namespace x86
