// Floating-point set-up on x86-64: SYSRESETFPU, then the SSE control word (SSE always exists).
#include <cstdint>

#include "arch/fpu.h"

extern "C" void SYSINITFPU() {
  SYSRESETFPU();
  const uint32_t mxcsr = 0x1900;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}
