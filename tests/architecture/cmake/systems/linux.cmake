# Planted: a system's file that builds a file of the other system and one of a single processor.
set(PARAMLAB_RTL_SOURCES
  rtl/lineinfo/executable_linux.cpp
  rtl/arch/native/thread_block.cpp
  rtl/lineinfo/executable_windows.cpp
  rtl/arch/x86_64/fpu.cpp)   # its own system's: rtl/system/failure_system_linux.cpp
