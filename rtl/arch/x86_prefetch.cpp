// The prefetch test both x86 processors share: some of them fault on a prefetch, where they must not.
#include "arch/arch.h"

namespace paramlab {

bool IS_PREFETCH(const void* P) {
  uint8_t code[16];
  SIZE_T got = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), P, code, sizeof code, &got)) return false;
  for (int i = 0; i < 15; ++i) {
    switch (code[i]) {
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
      case 0xF3: continue;
      case 0x0F: return code[i + 1] == 0x0D || code[i + 1] == 0x18;
      default: return false;
    }
  }
  return false;  // fifteen prefixes and no instruction
}

}  // namespace paramlab
