// Floating-point set-up on x86-64: the x87 control word and the SSE control word (SSE always exists).
#include <cstdint>

extern "C" void SYSRESETFPU() {
  // Extended precision, round to nearest; invalid operation, zero divide and overflow raise.
  const uint16_t control = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}

extern "C" void SYSINITFPU() {
  SYSRESETFPU();
  const uint32_t mxcsr = 0x1900;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}
