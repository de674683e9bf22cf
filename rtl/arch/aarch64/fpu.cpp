// Floating-point set-up on 64-bit ARM: the control register every run starts from and returns to.
#include <cstdint>

#include "arch/fpu.h"

extern "C" void SYSRESETFPU() {
  // Round to nearest, no flush to zero, the cumulative exception flags cleared. The exception traps
  // stay off: the architecture makes them optional, and a processor without them (the emulator
  // among them) ignores the enable bits.
  asm volatile("msr fpcr, %0" : : "r"(uint64_t{0}));
  asm volatile("msr fpsr, %0" : : "r"(uint64_t{0}));
}

extern "C" void SYSINITFPU() { SYSRESETFPU(); }
