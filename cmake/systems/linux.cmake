# Linux, under our own layer: what every Linux platform has, whatever its processor. A platform file
# (cmake/platforms/linux-<processor>.cmake) includes it first, then its processor's file, and adds
# or changes what belongs to the pairing; paths are relative to the top of the tree.
set(PARAMLAB_SYSTEM linux)

# --- The runtime
# The files that depend on the system alone (the running executable found through /proc, the
# failure's system part) and the ELF reader of the line information; the stack's own frame records
# walk the report's frames. The processor's file and the platform file add theirs.
set(PARAMLAB_RTL_SOURCES
  rtl/arch/frame_records.cpp
  rtl/arch/native/thread_block.cpp
  rtl/lineinfo/executable_linux.cpp
  rtl/lineinfo/debuginfo_elf.cpp
  rtl/system/failure_system_linux.cpp)
# How a thread finds its block of runtime values: the compiler's own thread-local storage.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/native/thread_block.h)

# --- Under the Windows-shaped interface
# Our own layer (its folder builds its sources; the platform file adds the processor's parts of the
# fault handling and of the low mappings, and the processor's context record); console-listener's
# side of the hand-off.
set(PARAMLAB_LAYER platform/posix)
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
# Code and static data below 4 GiB, at the fixed addresses of a position-dependent executable, in
# everything the build makes and in every program body: report addresses fit eight digits and stay
# put. Programs link statically unless the build says otherwise (PARAMLAB_STATIC: the checked,
# valgrind and fuzz builds need the dynamic link).
set(PARAMLAB_COMPILE_OPTIONS -fno-pie)
set(PARAMLAB_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_OPTIONS -fno-pie)
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_LINK_OPTIONS "")
set(PARAMLAB_POST_LINK "")
set(PARAMLAB_STATIC_DEFAULT ON)

# --- Tests: natively, unless the platform file names an emulator
set(PARAMLAB_TEST_EMULATOR "")
set(PARAMLAB_TEST_LABELS "")
set(PARAMLAB_TEST_LINK_OPTIONS "")
set(PARAMLAB_TEST_HOST_PATH_PREFIX "")
set(PARAMLAB_GTEST package)
# The end-to-end suites are those of the native build's e2e_tests, run against this build's programs
# (the platform file names its entry; the native build says that it drives them).
set(PARAMLAB_E2E_RUN hosted)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "")
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "")
# The runtime's unit tests need nothing of their own (a platform whose compilers make ELF images of
# both classes adds the ELF reader's); the selection's child program links a library of the layer's
# modules of its own, made with the layer's private headers.
set(PARAMLAB_RTL_TESTS_SOURCES "")
set(PARAMLAB_RTL_TESTS_GTEST "")
set(PARAMLAB_CHILD_SOURCES_child_selection tests/children/selection_library_linux.cpp)
set(PARAMLAB_CHILD_INCLUDES_child_selection platform/posix)
set(PARAMLAB_CHILD_PARTS "")
# No replay drivers of the fuzz targets: they run under libFuzzer (preset fuzz).
set(PARAMLAB_FUZZ_REPLAY_SOURCES "")
set(PARAMLAB_TEST_PARTS "")
set(PARAMLAB_OUTSIDE_IMAGE_CHECK "")
# Benchmarks: the hot paths under Google Benchmark, whole runs, the static C floor.
set(PARAMLAB_BENCH_PARTS bench/measures_linux.cmake)

# --- Packaging: a project outside the tree brings its own toolchain; no runtime zip of its own.
set(PARAMLAB_INSTALLED_TOOLCHAIN "")
set(PARAMLAB_SHIPPED_CHECKS OFF)
set(PARAMLAB_DEVELOPMENT_ZIP OFF)
