# Linux on 64-bit ARM, a cross build run under qemu-aarch64: everything in which this platform differs.
# A preset names this file (PARAMLAB_PLATFORM linux-aarch64); paths are relative to the top of the tree.
set(PARAMLAB_SYSTEM linux)
set(PARAMLAB_PROCESSOR aarch64)

# --- The runtime
# The processor's folder, and the files that depend on the system too, which carry it in their
# names; the ELF reader of the line information. The processor does not fault on an integer
# division by zero: a body checks each divisor (PARAMLAB_BODY_OPTIONS) and the runtime's handler of
# the check ends the run with the run-time error of the dividing statement
# (rtl/system/divide_check.cpp, which reports a run-time error and so is no part of arch/).
set(PARAMLAB_RTL_SOURCES
  rtl/arch/frame_records.cpp
  rtl/arch/aarch64/entry_linux.S
  rtl/arch/aarch64/fault_entry_linux.S
  rtl/arch/aarch64/fault_linux.cpp
  rtl/arch/aarch64/fpu.cpp
  rtl/arch/native/thread_block.cpp
  rtl/lineinfo/executable_linux.cpp
  rtl/lineinfo/debuginfo_elf.cpp
  rtl/system/divide_check.cpp
  rtl/system/failure_system_linux.cpp)
# How a thread finds its block of runtime values: the compiler's own thread-local storage.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/native/thread_block.h)
# The reading of a plain decimal token in place: the portable one (no fast path of this processor).
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/portable/plain_decimal.h)

# --- Under the Windows-shaped interface
# Our own layer (its folder builds its sources), with the processor's parts of the fault handling
# and of the low mappings, and the processor's context record; console-listener's side of the hand-off.
set(PARAMLAB_LAYER platform/posix)
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_aarch64.cpp platform/posix/low_mapping_aarch64.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/aarch64)
set(PARAMLAB_SYSTEM_LIBRARIES "")
set(PARAMLAB_LISTENER_SOURCES tools/listener/listener_linux.cpp)
set(PARAMLAB_LISTENER_LIBRARIES "")
# The listener is a server that reads its peers' memory, and no program body: none of the fixed
# addresses the reports need, so the usual hardening of a system program (position-independent,
# relocations read-only before it runs, checked string functions).
set(PARAMLAB_LISTENER_OPTIONS -fPIE)
set(PARAMLAB_LISTENER_LINK_OPTIONS -pie -Wl,-z,relro,-z,now)
set(PARAMLAB_LISTENER_DEFINITIONS "$<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>")

# --- Compile and link flags
# Code and static data below 4 GiB, in everything the build makes and in every program body:
# report addresses fit eight digits and stay put. A body's divisions are checked (see above); only
# the compile carries the check, the handler is the runtime's own, so no sanitizer library is linked.
set(PARAMLAB_COMPILE_OPTIONS -fno-pie)
set(PARAMLAB_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_OPTIONS -fsanitize=integer-divide-by-zero -fno-sanitize-recover=integer-divide-by-zero -fno-pie)
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_LINK_OPTIONS "")
set(PARAMLAB_POST_LINK "")
set(PARAMLAB_STATIC_DEFAULT ON)

# --- Tests: under the emulator
# Every test executable runs as qemu-aarch64 -L /usr/aarch64-linux-gnu PROGRAM ARGUMENT... (the
# prefix holds the arm64 C library for anything linked dynamically), with PARAMLAB_EMULATOR naming
# the emulator so that a test can skip what no emulated program can do; and links statically, as
# the programs do, so that the emulator needs no loader or libraries of the target.
set(PARAMLAB_TEST_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR env PARAMLAB_EMULATOR=qemu-aarch64 ${PARAMLAB_TEST_EMULATOR})
set(PARAMLAB_TEST_LABELS "")
set(PARAMLAB_TEST_LINK_OPTIONS -static)
set(PARAMLAB_TEST_HOST_PATH_PREFIX "")
set(PARAMLAB_GTEST package)
# The end-to-end suites of entry Aarch64 are the native build's e2e_tests, which starts these
# programs under the emulator itself (an emulated program cannot start another emulated one
# without the system's help).
set(PARAMLAB_E2E_PLATFORM Aarch64)
set(PARAMLAB_E2E_RUN hosted)
set(PARAMLAB_E2E_PLATFORMS Aarch64)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "")
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "")
# The runtime's unit tests need nothing of their own; the selection's child program links a library
# of the layer's modules of its own, made with the layer's private headers.
set(PARAMLAB_RTL_TESTS_SOURCES "")
set(PARAMLAB_RTL_TESTS_GTEST "")
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_aarch64.h)
set(PARAMLAB_CHILD_SOURCES_child_selection tests/children/selection_library_linux.cpp)
set(PARAMLAB_CHILD_INCLUDES_child_selection platform/posix)
set(PARAMLAB_CHILD_PARTS "")
# No replay drivers of the fuzz targets: they run under libFuzzer (preset fuzz).
set(PARAMLAB_FUZZ_REPLAY_SOURCES "")
set(PARAMLAB_TEST_PARTS "")
set(PARAMLAB_OUTSIDE_IMAGE_CHECK "")
# Benchmarks: those of every Linux build.
set(PARAMLAB_BENCH_PARTS bench/measures_linux.cmake)

# --- Packaging: a project outside the tree brings its own cross toolchain.
set(PARAMLAB_INSTALLED_TOOLCHAIN "")
# The packages' names end with it (paramlab-VERSION-Linux-aarch64...).
set(PARAMLAB_PACKAGE_SYSTEM Linux-aarch64)
set(PARAMLAB_SHIPPED_CHECKS OFF)
set(PARAMLAB_DEVELOPMENT_ZIP OFF)
