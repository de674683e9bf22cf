# Planted: a platform file that builds a file of the other system and one of another processor.
set(PARAMLAB_RTL_SOURCES
  rtl/arch/x86_64/entry_linux.S
  rtl/lineinfo/executable_windows.cpp
  rtl/arch/aarch64/fpu.cpp
  platform/posix/fault_x86_64.cpp)   # its own processor's: rtl/arch/i386/fpu.cpp in a comment is no path
