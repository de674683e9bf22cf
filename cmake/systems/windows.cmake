# Windows, the system itself under the interface: what every Windows platform has, whatever its
# processor. A platform file (cmake/platforms/windows-<processor>.cmake) includes it first, then its
# processor's file, and adds or changes what belongs to the pairing; paths are relative to the top
# of the tree.
set(PARAMLAB_SYSTEM windows)

# --- The runtime
# The files that depend on the system alone (the thread block's system slot and its TLS callback,
# the running executable as the module's file, the threads the loader tells of and the hand-off
# after a fault on a thread of its own). The processor's file and the platform file add theirs.
set(PARAMLAB_RTL_SOURCES
  rtl/arch/thread_block_windows.cpp
  rtl/lineinfo/executable_windows.cpp
  rtl/system/failure_system_windows.cpp)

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
set(PARAMLAB_COMPILE_OPTIONS "")
set(PARAMLAB_LINK_OPTIONS -static)
set(PARAMLAB_BODY_OPTIONS "")
set(PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS "")
set(PARAMLAB_BODY_LINK_OPTIONS "")
set(PARAMLAB_POST_LINK "")
set(PARAMLAB_STATIC_DEFAULT ALWAYS)
# The trap-checked build (PARAMLAB_TRAP_CHECKS): the stack's canaries and the checked string
# functions come from the compiler's libssp.
set(PARAMLAB_CHECKED_LIBRARIES ssp)

# --- Tests: under Wine
# Every test .exe runs as scripts/wine-run PROGRAM.exe ARGUMENT... (Wine prefix: $PARAMLAB_WINEPREFIX,
# else <build dir>/wineprefix; time-out: $PARAMLAB_WINE_TIMEOUT seconds) and carries the label wine;
# the build machine's paths are seen on drive Z:. GoogleTest is built here from its sources, with
# the project's flags.
set(PARAMLAB_TEST_EMULATOR "")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run)
set(PARAMLAB_TEST_LABELS wine)
set(PARAMLAB_TEST_LINK_OPTIONS "")
set(PARAMLAB_TEST_HOST_PATH_PREFIX "Z:")
set(PARAMLAB_GTEST source)
# The end-to-end suites are those of the native build's e2e_tests, run against this build's programs
# (the platform file names its entry). The hand-off's listener window would hear every program that
# ends in a shared prefix: its cases have a prefix of their own.
set(PARAMLAB_E2E_RUN hosted)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "")
set(PARAMLAB_E2E_SUITE_ENVIRONMENTS "Handoff=PARAMLAB_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-handoff")
# The runtime's unit tests have an entry point of their own, which ends the run only once no thread
# is still starting, and test the system slot's thread block. The error box's child program has a
# hook that reads its message boxes; the selection's children have Unicode layer libraries of the
# tests' own.
set(PARAMLAB_RTL_TESTS_SOURCES tests/unit/main_windows.cpp tests/unit/thread_block_windows_test.cpp
  tests/unit/number_best_fit_windows_test.cpp)
set(PARAMLAB_RTL_TESTS_GTEST GTest::gtest)
set(PARAMLAB_CHILD_SOURCES_child_errorbox tests/children/errorbox_hook_windows.cpp)
set(PARAMLAB_CHILD_PARTS tests/children/unicows_windows.cmake)
# The fuzz targets run in the trap-checked build as replay drivers (tests/fuzz): their guard, which
# keeps the input a fault, a failed check or a hang ended the run with.
set(PARAMLAB_FUZZ_REPLAY_SOURCES tests/fuzz/replay_guard_windows.cpp)
set(PARAMLAB_TEST_PARTS "")
set(PARAMLAB_OUTSIDE_IMAGE_CHECK "")
# Benchmarks: the C baselines of the exit's broadcasts (the measures run on Linux, scripts/bench --wine).
set(PARAMLAB_BENCH_PARTS bench/baselines_windows.cmake)

# --- Packaging: the toolchain comes with the runtime's package (the platform file names it), so that
# a project outside the tree builds with it; the runtime for development also comes as a zip of its
# own, which a project outside the tree can build with alone.
set(PARAMLAB_SHIPPED_CHECKS OFF)
set(PARAMLAB_DEVELOPMENT_ZIP ON)
