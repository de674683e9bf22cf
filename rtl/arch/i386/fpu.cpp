// Floating-point set-up on i386: the x87 control word, and the SSE control word where SSE exists.
#include <cpuid.h>

#include <cstdint>

extern "C" void SYSRESETFPU() {
  // Extended precision, round to nearest; invalid operation, zero divide and overflow raise.
  const uint16_t control = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}

extern "C" void SYSINITFPU() {
  SYSRESETFPU();
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE)) {
    const uint32_t mxcsr = 0x1900;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
}
