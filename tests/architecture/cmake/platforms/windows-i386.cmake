# Planted: a platform file that builds a file of the other system.
set(PARAMLAB_RTL_SOURCES rtl/arch/i386/thread_block_windows.cpp rtl/arch/x87.cpp rtl/lineinfo/executable_linux.cpp)
