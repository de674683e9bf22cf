// The prefetch test both x86 processors share: some of them fault on a prefetch, where they must not.
#include "arch/prefetch.h"
#include "osapi.h"
#include "x86_prefixes.h"

namespace paramlab {

namespace {

// Both x86 processors build this file; the 64-bit one, whose pointers are eight bytes, decodes in
// 64-bit mode, where 40..4F are REX prefixes.
constexpr bool long_mode = sizeof(void*) == 8;

}  // namespace

bool IS_PREFETCH(const void* P) {
  // One byte past the longest instruction: the opcode's second byte after fourteen prefixes.
  uint8_t code[x86::max_instruction_length + 1];
  SIZE_T got = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), P, code, sizeof code, &got)) return false;
  const size_t opcode = x86::prefix_length(code, x86::max_instruction_length, long_mode);
  if (opcode >= x86::max_instruction_length) return false;  // fifteen prefixes and no instruction
  return code[opcode] == 0x0F && (code[opcode + 1] == 0x0D || code[opcode + 1] == 0x18);
}

}  // namespace paramlab
