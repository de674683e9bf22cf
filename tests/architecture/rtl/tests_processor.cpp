// Planted: tests of the processor outside rtl/arch/, in every form of conditional, and the headers of its instructions.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef _M_IX86
#elif defined(__aarch64__) || 0
#endif
  #  ifndef __x86_64__
#endif
#if __has_include(<arm_neon.h>)
#endif
