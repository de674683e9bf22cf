# The i386 processor, built for i686: what both of its systems build alike. A platform file includes
# it after its system's file; paths are relative to the top of the tree.
set(PARAMLAB_PROCESSOR i386)

# The registers of a fault's context and the caller of a faulting function without a frame record,
# read alike on both systems; the floating-point unit, x87 arithmetic, prefetching.
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/i386/fault_context.cpp
  rtl/arch/i386/fpu.cpp
  rtl/arch/x87.cpp
  rtl/arch/x86_prefetch.cpp)
# The reading of a plain decimal token in place: the portable one, as i686 has no SSE2.
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/portable/plain_decimal.h)
