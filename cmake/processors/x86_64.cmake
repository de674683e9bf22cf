# The x86-64 processor: what both of its systems build alike. A platform file includes it after its
# system's file; paths are relative to the top of the tree.
set(PARAMLAB_PROCESSOR x86_64)

# The registers of a fault's context, read alike on both systems; the floating-point unit, the x87
# state that the processor still has, prefetching.
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/x86_64/fault_context.cpp
  rtl/arch/x86_64/fpu.cpp
  rtl/arch/x87.cpp
  rtl/arch/x86_prefetch.cpp)
# The reading of a plain decimal token in place: with SSE2, which every x86-64 processor has.
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/x86_64/plain_decimal.h)
