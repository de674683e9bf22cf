// Whether the processor the runtime is built for has vector instructions, which loops over blocks of units become.
#pragma once

namespace paramlab {

// x86-64 always has SSE2 and 64-bit ARM always NEON; the 32-bit Windows build is made without SSE2.
#if defined(__SSE2__) || defined(__ARM_NEON)
constexpr bool VECTOR_UNITS = true;
#else
constexpr bool VECTOR_UNITS = false;
#endif

}  // namespace paramlab
