# Linux on x86-64, the native build: everything in which this platform differs from the others.
# A preset names this file (PARAMLAB_PLATFORM linux-x86_64); paths are relative to the top of the tree.
set(PARAMLAB_SYSTEM linux)
set(PARAMLAB_PROCESSOR x86_64)

# --- The runtime
# The processor's folder, and the files that depend on the system too, which carry it in their
# names (the entries' ELF directives, the fault filter's use of the layer's spare stack, the running
# executable found through /proc); the ELF reader of the line information.
set(PARAMLAB_RTL_SOURCES
  rtl/arch/frame_records.cpp
  rtl/arch/x86_64/entry_linux.S
  rtl/arch/x86_64/fault_context.cpp
  rtl/arch/x86_64/fault_entry_linux.S
  rtl/arch/x86_64/fault_linux.cpp
  rtl/arch/x86_64/fpu.cpp
  rtl/arch/x87.cpp
  rtl/arch/x86_prefetch.cpp
  rtl/arch/native/thread_block.cpp
  rtl/lineinfo/executable_linux.cpp
  rtl/lineinfo/debuginfo_elf.cpp
  rtl/system/failure_system_linux.cpp)
# How a thread finds its block of runtime values: the compiler's own thread-local storage.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/native/thread_block.h)
# The reading of a plain decimal token in place: with SSE2, which every x86-64 processor has.
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/x86_64/plain_decimal.h)

# --- Under the Windows-shaped interface
# Our own layer (its folder builds its sources), with the processor's parts of the fault handling
# and of the low mappings, and the processor's context record; console-listener's side of the hand-off.
set(PARAMLAB_LAYER platform/posix)
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_x86_64.cpp platform/posix/low_mapping_x86_64.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/x86_64)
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
# report addresses fit eight digits and stay put. Programs link statically unless the build says
# otherwise (PARAMLAB_STATIC: the checked, valgrind and fuzz builds need the dynamic link).
set(PARAMLAB_COMPILE_OPTIONS -fno-pie)
set(PARAMLAB_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_OPTIONS -fno-pie)
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_LINK_OPTIONS "")
set(PARAMLAB_POST_LINK "")
set(PARAMLAB_STATIC_DEFAULT ON)

# --- Tests: run natively
set(PARAMLAB_TEST_EMULATOR "")
set(PARAMLAB_TEST_LABELS "")
set(PARAMLAB_TEST_LINK_OPTIONS "")
set(PARAMLAB_TEST_HOST_PATH_PREFIX "")
set(PARAMLAB_GTEST package)
# This build drives the end-to-end tests: its e2e_tests holds the suites of its own entry, Linux,
# run here, and of the entries of the builds it drives (their ctest runs it against their programs).
set(PARAMLAB_E2E_PLATFORM Linux)
set(PARAMLAB_E2E_RUN host)
set(PARAMLAB_E2E_PLATFORMS Linux LinuxI386 Windows Windows64 Aarch64)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "")
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "")
# The runtime's unit tests add the ELF reader's, over images of both classes that this tool chain
# makes (tests/unit/elf_images.cmake; the 32-bit ones need g++-12-multilib); the selection's child
# program links a library of the layer's modules of its own, made with the layer's private headers.
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/debuginfo_elf_test.cpp)
set(PARAMLAB_ELF_TEST_IMAGES elf64:-m64 elf32:-m32 elf32-dwarf4:-m32,-gdwarf-4)
set(PARAMLAB_RTL_TESTS_GTEST "")
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_x86_64.h)
set(PARAMLAB_CHILD_SOURCES_child_selection tests/children/selection_library_linux.cpp)
set(PARAMLAB_CHILD_INCLUDES_child_selection platform/posix)
set(PARAMLAB_CHILD_PARTS "")
# No replay drivers of the fuzz targets: they run under libFuzzer (preset fuzz).
set(PARAMLAB_FUZZ_REPLAY_SOURCES "")
set(PARAMLAB_TEST_PARTS tests/unit/elf_images.cmake)
set(PARAMLAB_OUTSIDE_IMAGE_CHECK "")
# Benchmarks: the hot paths under Google Benchmark, whole runs, the static C floor.
set(PARAMLAB_BENCH_PARTS bench/measures_linux.cmake)

# --- Packaging: the toolchain is the system's own; nothing comes with the package. The build as it
# is shipped is checked here: its Debian packages with lintian, its reports against docs/using.md.
set(PARAMLAB_INSTALLED_TOOLCHAIN "")
# The packages' names end with it (paramlab-VERSION-Linux...).
set(PARAMLAB_PACKAGE_SYSTEM Linux)
set(PARAMLAB_SHIPPED_CHECKS ON)
set(PARAMLAB_DEVELOPMENT_ZIP OFF)
