# Linux on i386, a 32-bit build of this machine's own compilers (-m32), run natively: everything in
# which this platform differs. A preset names this file (PARAMLAB_PLATFORM linux-i386); paths are
# relative to the top of the tree.
set(PARAMLAB_SYSTEM linux)
set(PARAMLAB_PROCESSOR i386)

# --- The runtime
# The processor's folder (the registers of a fault's context and the caller of a faulting function
# without a frame record are the same on both i386 systems: fault_context.cpp), and the files that
# depend on the system too, which carry it in their names (the entries' ELF directives and symbol
# names, the fault filter's use of the layer's spare stack, the running executable found through
# /proc); the ELF reader of the line information.
set(PARAMLAB_RTL_SOURCES
  rtl/arch/frame_records.cpp
  rtl/arch/i386/entry_linux.S
  rtl/arch/i386/fault_entry_linux.S
  rtl/arch/i386/fault_context.cpp
  rtl/arch/i386/fault_linux.cpp
  rtl/arch/i386/fpu.cpp
  rtl/arch/x87.cpp
  rtl/arch/x86_prefetch.cpp
  rtl/arch/native/thread_block.cpp
  rtl/lineinfo/executable_linux.cpp
  rtl/lineinfo/debuginfo_elf.cpp
  rtl/system/failure_system_linux.cpp)
# How a thread finds its block of runtime values: the compiler's own thread-local storage.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/native/thread_block.h)
# The reading of a plain decimal token in place: the portable one, as the build has no SSE2 (below).
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/portable/plain_decimal.h)

# --- Under the Windows-shaped interface
# Our own layer (its folder builds its sources), with the processor's parts of the fault handling
# and of the low mappings, and the processor's context record; console-listener's side of the hand-off.
set(PARAMLAB_LAYER platform/posix)
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_i386.cpp platform/posix/low_mapping_i386.cpp)
set(PARAMLAB_LAYER_INCLUDES platform/include/arch/i386)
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
# The processor of the 32-bit Windows build (i686: no SSE2, x87 arithmetic), so that this build runs
# the code that build runs, under the checkers that Linux has. Files and times in 64 bits, as the
# layer's calls pass them (a file past 2 GiB, a time past 2038). Code and static data at the fixed
# addresses of a position-dependent executable, so that report addresses stay put. Programs link
# statically unless the build says otherwise (PARAMLAB_STATIC: the checked build needs the dynamic
# link).
set(PARAMLAB_COMPILE_OPTIONS -march=i686 -fno-pie -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
set(PARAMLAB_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_OPTIONS -march=i686 -fno-pie -D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64)
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS -no-pie)
set(PARAMLAB_BODY_LINK_OPTIONS "")
set(PARAMLAB_STATIC_DEFAULT ON)

# --- Tests: run natively (the machine runs i386 programs as they are)
set(PARAMLAB_TEST_EMULATOR "")
set(PARAMLAB_TEST_LABELS "")
set(PARAMLAB_TEST_LINK_OPTIONS "")
set(PARAMLAB_TEST_HOST_PATH_PREFIX "")
set(PARAMLAB_GTEST package)
# The end-to-end suites of entry LinuxI386 are the native build's e2e_tests, run against these
# programs. The hand-off across the widths pairs them with the native build's programs.
set(PARAMLAB_E2E_PLATFORM LinuxI386)
set(PARAMLAB_E2E_RUN hosted)
set(PARAMLAB_E2E_PLATFORMS LinuxI386)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "")
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "Handoff=PARAMLAB_OTHER_WIDTH_BIN=${PROJECT_SOURCE_DIR}/build/bin")
# The runtime's unit tests add the ELF reader's, over images of both classes that this tool chain
# makes (tests/unit/elf_images.cmake), read here by a reader of 32-bit addresses; the selection's
# child program links a library of the layer's modules of its own, made with the layer's private
# headers.
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/debuginfo_elf_test.cpp)
set(PARAMLAB_ELF_TEST_IMAGES elf64:-m64 elf32:-m32 elf32-dwarf4:-m32,-gdwarf-4)
set(PARAMLAB_RTL_TESTS_GTEST "")
# The layer's fault tests take the processor's registers and faulting instructions from a header of
# their own.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER tests/unit/processor/faults_i386.h)
set(PARAMLAB_CHILD_SOURCES_child_selection tests/children/selection_library_linux.cpp)
set(PARAMLAB_CHILD_INCLUDES_child_selection platform/posix)
set(PARAMLAB_CHILD_PARTS "")
# No replay drivers of the fuzz targets: they run under libFuzzer (preset fuzz).
set(PARAMLAB_FUZZ_REPLAY_SOURCES "")
set(PARAMLAB_TEST_PARTS tests/unit/elf_images.cmake)
# Benchmarks: those of every Linux build.
set(PARAMLAB_BENCH_PARTS bench/measures_linux.cmake)

# --- Packaging: a project outside the tree brings its own toolchain (-m32).
set(PARAMLAB_INSTALLED_TOOLCHAIN "")
# The packages' names end with it (paramlab-VERSION-Linux-i386...).
set(PARAMLAB_PACKAGE_SYSTEM Linux-i386)
set(PARAMLAB_SHIPPED_CHECKS OFF)
set(PARAMLAB_DEVELOPMENT_ZIP OFF)
