# 64-bit Windows, a cross build run under wine64: everything in which this platform differs from the others.
# A preset names this file (PARAMLAB_PLATFORM windows-x86_64); paths are relative to the top of the tree.
set(PARAMLAB_SYSTEM windows)
set(PARAMLAB_PROCESSOR x86_64)

# --- The runtime
# The processor's folder, and the files that depend on the system too, which carry it in their
# names (the entries' unwind data, the fault filter's own spare stack, the frames walked by the
# system's unwinder, the thread block's system slot and its TLS callback, the running executable
# as the module's file, the threads the loader tells of and the hand-off after a fault on a thread
# of its own).
set(PARAMLAB_RTL_SOURCES
  rtl/arch/x86_64/frames_windows.cpp
  rtl/arch/x86_64/entry_windows.S
  rtl/arch/x86_64/fault_context.cpp
  rtl/arch/x86_64/fault_entry_windows.S
  rtl/arch/x86_64/fault_windows.cpp
  rtl/arch/x86_64/fpu.cpp
  rtl/arch/x87.cpp
  rtl/arch/x86_prefetch.cpp
  rtl/arch/thread_block_windows.cpp
  rtl/lineinfo/executable_windows.cpp
  rtl/system/failure_system_windows.cpp)
# How a thread finds its block of runtime values: a system slot read straight from the thread's own
# block, since the compiler's thread-local storage here is an emulation that costs a locked look-up
# per access.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/x86_64/thread_block_windows.h)
# The reading of a plain decimal token in place: with SSE2, which every x86-64 processor has.
set(PARAMLAB_PLAIN_DECIMAL_HEADER rtl/arch/x86_64/plain_decimal.h)

# --- Under the Windows-shaped interface
# The system itself (oleaut32 is loaded by the runtime's first wide string, rtl/unicode/widestr.cpp,
# not at start-up); console-listener's side of the hand-off.
set(PARAMLAB_LAYER "")
set(PARAMLAB_LAYER_SOURCES "")
set(PARAMLAB_LAYER_INCLUDES "")
set(PARAMLAB_SYSTEM_LIBRARIES kernel32 user32)
set(PARAMLAB_LISTENER_SOURCES tools/listener/listener_windows.cpp)
set(PARAMLAB_LISTENER_LIBRARIES user32)
set(PARAMLAB_LISTENER_OPTIONS "")
set(PARAMLAB_LISTENER_LINK_OPTIONS "")
set(PARAMLAB_LISTENER_DEFINITIONS "")

# --- Compile and link flags
# Everything links statically, the programs and the tests alike: there is no dynamic link to choose.
# Every image lies low, at 0x400000 and nowhere else, and says it takes no address above 2 GiB: the
# hand-off's records hold 32-bit addresses (the listener's window, the program's screen). The
# large-address-aware bit, which the linker sets for this format and cannot be told to leave out, is
# cleared after each link (PARAMLAB_POST_LINK, scripts/pe-small-addresses): on Windows only then do
# the heap and the stacks stay below 4 GiB. A body built outside the tree gets the image's place with
# paramlab::program (PARAMLAB_BODY_LINK_OPTIONS) and the same step after its link from the installed
# package, which ships the script.
set(PARAMLAB_COMPILE_OPTIONS "")
set(PARAMLAB_BODY_LINK_OPTIONS -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase -Wl,--disable-high-entropy-va)
set(PARAMLAB_LINK_OPTIONS -static ${PARAMLAB_BODY_LINK_OPTIONS})
set(PARAMLAB_POST_LINK scripts/pe-small-addresses)
foreach(language C CXX)
  string(APPEND CMAKE_${language}_LINK_EXECUTABLE " && ${PROJECT_SOURCE_DIR}/${PARAMLAB_POST_LINK} <TARGET>")
endforeach()
set(PARAMLAB_BODY_OPTIONS "")
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS "")
set(PARAMLAB_STATIC_DEFAULT ALWAYS)
# The trap-checked build (PARAMLAB_TRAP_CHECKS): the stack's canaries and the checked string
# functions come from the compiler's libssp.
set(PARAMLAB_CHECKED_LIBRARIES ssp)

# --- Tests: under Wine
# Every test .exe runs as scripts/wine-run PROGRAM.exe ARGUMENT... in a 64-bit prefix (Wine prefix: $PARAMLAB_WINEPREFIX,
# else <build dir>/wineprefix; time-out: $PARAMLAB_WINE_TIMEOUT seconds) and carries the label wine;
# the build machine's paths are seen on drive Z:. GoogleTest is built here from its sources, with
# the project's flags.
set(PARAMLAB_TEST_EMULATOR "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(PARAMLAB_TEST_LABELS wine)
set(PARAMLAB_TEST_LINK_OPTIONS "")
set(PARAMLAB_TEST_HOST_PATH_PREFIX "Z:")
set(PARAMLAB_GTEST source)
# The end-to-end suites of entry Windows64 are the native build's e2e_tests, run against these
# programs. The hand-off's listener window would hear every program that ends in a shared prefix:
# its cases have a prefix of their own.
set(PARAMLAB_E2E_PLATFORM Windows64)
set(PARAMLAB_E2E_RUN hosted)
set(PARAMLAB_E2E_PLATFORMS Windows64)
# Every suite runs in this build's own 64-bit prefix, whatever prefix the host build's tests made.
set(PARAMLAB_E2E_RUN_ENVIRONMENT "PARAMLAB_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "PARAMLAB_WINEARCH=win64")
# The hand-off across the widths takes the 32-bit build's programs (built first, in its preset's folder).
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "Handoff=PARAMLAB_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-handoff"
    "Handoff=PARAMLAB_OTHER_WIDTH_BIN=${PROJECT_SOURCE_DIR}/build-windows/bin")
# The runtime's unit tests have an entry point of their own, which ends the run only once no thread
# is still starting, and test the system slot's thread block. The error box's child program has a
# hook that reads its message boxes; the selection's children have Unicode layer libraries of the
# tests' own.
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/main_windows.cpp tests/unit/thread_block_windows_test.cpp
  tests/unit/number_best_fit_windows_test.cpp)
set(PARAMLAB_RTL_TESTS_GTEST GTest::gtest)
set(PARAMLAB_CHILD_SOURCES_child_errorbox tests/children/errorbox_hook_windows.cpp)
# The child that walks its frames while other threads hold the loader's and the heap's locks.
set(PARAMLAB_CHILD_PARTS tests/children/unicows_windows.cmake tests/children/locks_held_windows.cmake)
# The fuzz targets run in the trap-checked build as replay drivers (tests/fuzz): their guard, which
# keeps the input a fault, a failed check or a hang ended the run with.
set(PARAMLAB_FUZZ_REPLAY_SOURCES tests/fuzz/replay_guard_windows.cpp)
# The built images lie low: a test reads their headers, and the same script those of the programs
# that the outside project builds against the installed package and the development zip.
set(PARAMLAB_TEST_PARTS tests/e2e/low_image_windows.cmake)
set(PARAMLAB_OUTSIDE_IMAGE_CHECK tests/e2e/low_image_windows.cmake)
# Benchmarks: the C baselines of the exit's broadcasts (the measures run on Linux, scripts/bench --wine).
set(PARAMLAB_BENCH_PARTS bench/baselines_windows.cmake)

# --- Packaging: the toolchain comes with the runtime's package, so that a project outside the tree
# builds with it.
set(PARAMLAB_INSTALLED_TOOLCHAIN cmake/x86_64-w64-mingw32.cmake)
# The packages' names end with it (paramlab-VERSION-win64...).
set(PARAMLAB_PACKAGE_SYSTEM win64)
set(PARAMLAB_SHIPPED_CHECKS OFF)
# The runtime for development also comes as a zip of its own, which a project outside the tree can
# build with alone.
set(PARAMLAB_DEVELOPMENT_ZIP ON)
