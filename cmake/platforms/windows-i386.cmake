# 32-bit Windows, a cross build run under Wine: the system's and the processor's files, and what
# belongs to the pairing. A preset names this file (PARAMLAB_PLATFORM windows-i386); paths are
# relative to the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/windows.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/i386.cmake)

# --- The runtime: the stack's own frame records walk the report's frames; the files of the
# processor that depend on the system too, which carry it in their names (the entries' symbol names,
# the fault filter's own spare stack).
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/frame_records.cpp
  rtl/arch/i386/entry_windows.S
  rtl/arch/i386/fault_entry_windows.S
  rtl/arch/i386/fault_windows.cpp)
# How a thread finds its block of runtime values: a system slot read straight from the thread's own
# block, since the compiler's thread-local storage here is an emulation that costs a locked look-up
# per access.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/i386/thread_block_windows.h)

# --- Tests: the end-to-end suites of entry Windows are the native build's e2e_tests, run against
# these programs.
set(PARAMLAB_E2E_PLATFORM Windows)
set(PARAMLAB_E2E_PLATFORMS Windows)

# --- Packaging: the toolchain that comes with the package; the packages' names end with it
# (paramlab-VERSION-win32...).
set(PARAMLAB_INSTALLED_TOOLCHAIN cmake/i686-w64-mingw32.cmake)
set(PARAMLAB_PACKAGE_SYSTEM win32)
