// What the layer's fault tests need of x86-64: the context's instruction pointer, the SSE unit's
// exception flags, and the instructions that fault.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace processor_faults {

inline void set_context_ip(CONTEXT& c, uintptr_t ip) { c.Rip = ip; }
inline uintptr_t context_ip(const CONTEXT& c) { return c.Rip; }
// The SSE unit's cumulative exception flags, which a resumed thread must find cleared.
inline uint32_t float_flags() {
  uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr & 0x3F;
}
inline void set_float_flags() {}  // the floating-point fault itself sets them
// A floating-point division by zero faults once its exception is unmasked in the SSE unit.
constexpr bool float_division_faults = true;
inline void unmask_float_division() {
  uint32_t unmask_zero_divide = 0x1F80 & ~0x200u;
  asm volatile("ldmxcsr %0" : : "m"(unmask_zero_divide));
}
constexpr bool integer_division_faults = true;
constexpr bool has_privileged_instruction = true;
#define PROCESSOR_ILLEGAL_INSTRUCTION "ud2"
#define PROCESSOR_PRIVILEGED_INSTRUCTION "hlt"
// Entered by a jump at the fault's stack pointer, which may be at any alignment.
#define PROCESSOR_RESUMED_ENTRY [[noreturn, gnu::force_align_arg_pointer]]

}  // namespace processor_faults
