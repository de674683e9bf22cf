# Planted: a processor's file that builds a file of a single system and one of another processor.
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/i386/fpu.cpp
  rtl/arch/x87.cpp
  rtl/system/failure_system_linux.cpp
  rtl/arch/x86_64/fault_context.cpp)
