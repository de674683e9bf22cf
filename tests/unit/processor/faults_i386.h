// What the layer's fault tests need of i386: the context's instruction pointer, the x87 unit's
// exception flags (the build computes with it, having no SSE2), and the instructions that fault.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace processor_faults {

inline void set_context_ip(CONTEXT& c, uintptr_t ip) { c.Eip = static_cast<DWORD>(ip); }
inline uintptr_t context_ip(const CONTEXT& c) { return c.Eip; }
// The x87 unit's exception flags and those of the SSE unit, which a resumed thread must find
// cleared.
inline uint32_t float_flags() {
  uint16_t status;
  uint32_t mxcsr;
  asm volatile("fnstsw %0" : "=m"(status));
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return (status & 0x3F) | (mxcsr & 0x3F);
}
inline void set_float_flags() {}  // the floating-point fault itself sets them
// A floating-point division by zero faults once its exception is unmasked in the x87 unit, at the
// next floating-point instruction after it.
constexpr bool float_division_faults = true;
inline void unmask_float_division() {
  uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  control &= static_cast<uint16_t>(~0x4u);
  asm volatile("fldcw %0" : : "m"(control));
}
constexpr bool integer_division_faults = true;
constexpr bool has_privileged_instruction = true;
#define PROCESSOR_ILLEGAL_INSTRUCTION "ud2"
#define PROCESSOR_PRIVILEGED_INSTRUCTION "hlt"
// Entered by a jump at the fault's stack pointer, which may be at any alignment.
#define PROCESSOR_RESUMED_ENTRY [[noreturn, gnu::force_align_arg_pointer]]

}  // namespace processor_faults
