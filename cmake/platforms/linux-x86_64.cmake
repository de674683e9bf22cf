# Linux on x86-64, the native build: the system's and the processor's files, and what belongs to the
# pairing. A preset names this file (PARAMLAB_PLATFORM linux-x86_64); paths are relative to the top
# of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/linux.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/x86_64.cmake)

# --- The runtime: the files of the processor that depend on the system too, which carry it in their
# names (the entries' ELF directives, the fault filter's use of the layer's spare stack).
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/x86_64/entry_linux.S
  rtl/arch/x86_64/fault_entry_linux.S
  rtl/arch/x86_64/fault_linux.cpp)

# --- Under the Windows-shaped interface: the layer's parts of the processor, and its context record.
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_x86_64.cpp platform/posix/low_mapping_x86_64.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/x86_64)

# --- Tests
# This build drives the end-to-end tests: its e2e_tests holds the suites of its own entry, Linux,
# run here, and of the entries of the builds it drives (their ctest runs it against their programs).
set(PARAMLAB_E2E_PLATFORM Linux)
set(PARAMLAB_E2E_RUN host)
set(PARAMLAB_E2E_PLATFORMS Linux LinuxI386 Windows Windows64 Aarch64)
# The runtime's unit tests add the ELF reader's, over images of both classes that this tool chain
# makes (tests/unit/elf_images.cmake; the 32-bit ones need g++-12-multilib).
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/debuginfo_elf_test.cpp)
set(PARAMLAB_ELF_TEST_IMAGES elf64:-m64 elf32:-m32 elf32-dwarf4:-m32,-gdwarf-4)
set(PARAMLAB_TEST_PARTS tests/unit/elf_images.cmake)
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_x86_64.h)

# --- Packaging: the build as it is shipped is checked here: its Debian packages with lintian, its
# reports against docs/using.md. The packages' names end with it (paramlab-VERSION-Linux...).
set(PARAMLAB_PACKAGE_SYSTEM Linux)
set(PARAMLAB_SHIPPED_CHECKS ON)
