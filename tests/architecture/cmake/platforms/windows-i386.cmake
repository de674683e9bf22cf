# Planted: a platform file that builds a file of the other system, and takes the other system's part.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/linux.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/i386.cmake)
set(PARAMLAB_RTL_SOURCES rtl/arch/i386/thread_block_windows.cpp rtl/arch/x87.cpp rtl/lineinfo/executable_linux.cpp)
