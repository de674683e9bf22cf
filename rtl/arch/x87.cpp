// The x87 reset both processors share: the control word every run starts from and returns to.
#include <cstdint>

#include "arch/fpu.h"

extern "C" void SYSRESETFPU() {
  // Extended precision, round to nearest; invalid operation, zero divide and overflow raise.
  const uint16_t control = 0x1332;
  asm volatile("fninit\n\tfldcw %0" : : "m"(control));
}
