# Linux on i386, a 32-bit build of this machine's own compilers (-m32), run natively: the system's
# and the processor's files, and what belongs to the pairing. A preset names this file
# (PARAMLAB_PLATFORM linux-i386); paths are relative to the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/linux.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/i386.cmake)

# --- The runtime: the files of the processor that depend on the system too, which carry it in their
# names (the entries' ELF directives and symbol names, the fault filter's use of the layer's spare
# stack).
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/i386/entry_linux.S
  rtl/arch/i386/fault_entry_linux.S
  rtl/arch/i386/fault_linux.cpp)

# --- Under the Windows-shaped interface: the layer's parts of the processor, and its context record.
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_i386.cpp platform/posix/low_mapping_i386.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/i386)

# --- Compile flags: the processor of the 32-bit Windows build (i686: no SSE2, x87 arithmetic), so
# that this build runs the code that build runs, under the checkers that Linux has; files and times
# in 64 bits, as the layer's calls pass them (a file past 2 GiB, a time past 2038). The checked build
# needs the dynamic link (PARAMLAB_STATIC).
foreach(flags PARAMLAB_COMPILE_OPTIONS PARAMLAB_BODY_OPTIONS)
  list(PREPEND ${flags} -march=i686)
  list(APPEND ${flags} -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
endforeach()

# --- Tests
# The end-to-end suites of entry LinuxI386 are the native build's e2e_tests, run against these
# programs. The hand-off across the widths pairs them with the native build's programs.
set(PARAMLAB_E2E_PLATFORM LinuxI386)
set(PARAMLAB_E2E_PLATFORMS LinuxI386)
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "Handoff=PARAMLAB_OTHER_WIDTH_BIN=${PROJECT_SOURCE_DIR}/build/bin")
# The runtime's unit tests add the ELF reader's, over images of both classes that this tool chain
# makes (tests/unit/elf_images.cmake), read here by a reader of 32-bit addresses.
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/debuginfo_elf_test.cpp)
set(PARAMLAB_ELF_TEST_IMAGES elf64:-m64 elf32:-m32 elf32-dwarf4:-m32,-gdwarf-4)
set(PARAMLAB_TEST_PARTS tests/unit/elf_images.cmake)
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_i386.h)

# --- Packaging: the packages' names end with it (paramlab-VERSION-Linux-i386...).
set(PARAMLAB_PACKAGE_SYSTEM Linux-i386)
