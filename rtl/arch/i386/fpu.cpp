// Floating-point set-up on i386: SYSRESETFPU, then the SSE control word where SSE exists.
#include <cpuid.h>

#include <cstdint>

#include "arch/fpu.h"

extern "C" void SYSINITFPU() {
  SYSRESETFPU();
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & bit_SSE)) {
    const uint32_t mxcsr = 0x1900;
    asm volatile("ldmxcsr %0" : : "m"(mxcsr));
  }
}
