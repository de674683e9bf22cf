# Linux on 64-bit ARM, a cross build run under qemu-aarch64: the system's and the processor's files,
# and what belongs to the pairing. A preset names this file (PARAMLAB_PLATFORM linux-aarch64); paths
# are relative to the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/linux.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/aarch64.cmake)

# --- The runtime: the files of the processor that depend on the system too, which carry it in their
# names.
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/aarch64/entry_linux.S
  rtl/arch/aarch64/fault_entry_linux.S
  rtl/arch/aarch64/fault_linux.cpp)

# --- Under the Windows-shaped interface: the layer's parts of the processor, and its context record.
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_aarch64.cpp platform/posix/low_mapping_aarch64.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/aarch64)

# --- Tests: under the emulator
# Every test executable runs as qemu-aarch64 -L /usr/aarch64-linux-gnu PROGRAM ARGUMENT... (the
# prefix holds the arm64 C library for anything linked dynamically), with PARAMLAB_EMULATOR naming
# the emulator so that a test can skip what no emulated program can do; and links statically, as
# the programs do, so that the emulator needs no loader or libraries of the target.
set(PARAMLAB_TEST_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR env PARAMLAB_EMULATOR=qemu-aarch64 ${PARAMLAB_TEST_EMULATOR})
set(PARAMLAB_TEST_LINK_OPTIONS -static)
# The end-to-end suites of entry Aarch64 are the native build's e2e_tests, which starts these
# programs under the emulator itself (an emulated program cannot start another emulated one
# without the system's help).
set(PARAMLAB_E2E_PLATFORM Aarch64)
set(PARAMLAB_E2E_PLATFORMS Aarch64)
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_aarch64.h)

# --- Packaging: a project outside the tree brings its own cross toolchain. The packages' names end
# with it (paramlab-VERSION-Linux-aarch64...).
set(PARAMLAB_PACKAGE_SYSTEM Linux-aarch64)
