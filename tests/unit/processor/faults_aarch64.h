// What the layer's fault tests need of 64-bit ARM: the context's instruction pointer, the
// floating-point status's exception flags, and the instruction that faults.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace processor_faults {

inline void set_context_ip(CONTEXT& c, uintptr_t ip) { c.Pc = ip; }
inline uintptr_t context_ip(const CONTEXT& c) { return c.Pc; }
// The cumulative exception flags of the floating-point status register.
inline uint32_t float_flags() {
  uint64_t fpsr;
  asm volatile("mrs %0, fpsr" : "=r"(fpsr));
  return static_cast<uint32_t>(fpsr & 0x9F);
}
// The processor raises no floating-point trap here: the flags are set by hand before a fault, so
// that their clearing at the resumption shows.
inline void set_float_flags() { asm volatile("msr fpsr, %0" : : "r"(uint64_t{0x9F})); }
// Neither division faults: the integer one is the runtime's own check here, and the floating-point
// traps are optional (the emulator has none).
constexpr bool float_division_faults = false;
inline void unmask_float_division() {}
constexpr bool integer_division_faults = false;
// An instruction only the system may run is an undefined one here: the illegal instruction.
constexpr bool has_privileged_instruction = false;
#define PROCESSOR_ILLEGAL_INSTRUCTION "udf #0"
#define PROCESSOR_PRIVILEGED_INSTRUCTION "udf #0"
#define PROCESSOR_RESUMED_ENTRY [[noreturn]]

}  // namespace processor_faults
