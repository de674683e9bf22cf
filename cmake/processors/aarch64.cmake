# The 64-bit ARM processor: what any of its systems builds. A platform file includes it after its
# system's file; paths are relative to the top of the tree.
set(PARAMLAB_PROCESSOR aarch64)

# The floating-point unit. The processor does not fault on an integer division by zero: a body
# checks each divisor (the compile's check, before the system's body flags) and the runtime's
# handler of the check ends the run with the run-time error of the dividing statement
# (rtl/system/divide_check.cpp, which reports a run-time error and so is no part of arch/). Only the
# compile carries the check; the handler is the runtime's own, so no sanitizer library is linked.
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/aarch64/fpu.cpp
  rtl/system/divide_check.cpp)
list(PREPEND PARAMLAB_BODY_OPTIONS
  -fsanitize=integer-divide-by-zero -fno-sanitize-recover=integer-divide-by-zero)
# The reading of a plain decimal token in place: the portable one (no fast path of this processor).
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/portable/plain_decimal.h)
