// The floating-point set-up of the processor: the state every run starts from and returns to.
#pragma once

// The x87 control word every run starts from (x87.cpp, for both x86 processors; the processor's
// own fpu.cpp elsewhere), and SYSRESETFPU followed by the SSE control word where SSE exists
// (<processor>/fpu.cpp).
extern "C" void SYSRESETFPU();
extern "C" void SYSINITFPU();
