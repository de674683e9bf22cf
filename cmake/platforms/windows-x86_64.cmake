# 64-bit Windows, a cross build run under wine64: the system's and the processor's files, and what
# belongs to the pairing. A preset names this file (PARAMLAB_PLATFORM windows-x86_64); paths are
# relative to the top of the tree.
include(${CMAKE_CURRENT_LIST_DIR}/../systems/windows.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../processors/x86_64.cmake)

# --- The runtime: the frames walked by the system's unwinder; the files of the processor that
# depend on the system too, which carry it in their names (the entries' unwind data, the fault
# filter's own spare stack).
list(APPEND PARAMLAB_RTL_SOURCES
  rtl/arch/x86_64/frames_windows.cpp
  rtl/arch/x86_64/entry_windows.S
  rtl/arch/x86_64/fault_entry_windows.S
  rtl/arch/x86_64/fault_windows.cpp)
# How a thread finds its block of runtime values: a system slot read straight from the thread's own
# block, since the compiler's thread-local storage here is an emulation that costs a locked look-up
# per access.
set(PARAMLAB_THREAD_BLOCK_HEADER rtl/arch/x86_64/thread_block_windows.h)

# --- Link flags
# Every image lies low, at 0x400000 and nowhere else, and says it takes no address above 2 GiB: the
# hand-off's records hold 32-bit addresses (the listener's window, the program's screen). The
# large-address-aware bit, which the linker sets for this format and cannot be told to leave out, is
# cleared after each link (PARAMLAB_POST_LINK, scripts/pe-small-addresses): on Windows only then do
# the heap and the stacks stay below 4 GiB. A body built outside the tree gets the image's place with
# paramlab::program (PARAMLAB_BODY_LINK_OPTIONS) and the same step after its link from the installed
# package, which ships the script.
set(PARAMLAB_BODY_LINK_OPTIONS -Wl,--image-base,0x400000 -Wl,--disable-dynamicbase -Wl,--disable-high-entropy-va)
list(APPEND PARAMLAB_LINK_OPTIONS ${PARAMLAB_BODY_LINK_OPTIONS})
set(PARAMLAB_POST_LINK scripts/pe-small-addresses)
foreach(language C CXX)
  string(APPEND CMAKE_${language}_LINK_EXECUTABLE " && ${PROJECT_SOURCE_DIR}/${PARAMLAB_POST_LINK} <TARGET>")
endforeach()

# --- Tests: in a 64-bit prefix
# The end-to-end suites of entry Windows64 are the native build's e2e_tests, run against these
# programs; every suite runs in this build's own 64-bit prefix, whatever prefix the host build's
# tests made. The hand-off across the widths takes the 32-bit build's programs (built first, in its
# preset's folder).
set(PARAMLAB_E2E_PLATFORM Windows64)
set(PARAMLAB_E2E_PLATFORMS Windows64)
set(PARAMLAB_E2E_RUN_ENVIRONMENT "PARAMLAB_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "PARAMLAB_WINEARCH=win64")
list(APPEND PARAMLAB_E2E_SUITE_ENVIRONMENTS "Handoff=PARAMLAB_OTHER_WIDTH_BIN=${PROJECT_SOURCE_DIR}/build-windows/bin")
# The child that walks its frames while other threads hold the loader's and the heap's locks.
list(APPEND PARAMLAB_CHILD_PARTS tests/children/locks_held_windows.cmake)
# The built images lie low: a test reads their headers, and the same script those of the programs
# that the outside project builds against the installed package and the development zip.
set(PARAMLAB_TEST_PARTS tests/e2e/low_image_windows.cmake)
set(PARAMLAB_OUTSIDE_IMAGE_CHECK tests/e2e/low_image_windows.cmake)

# --- Packaging: the toolchain that comes with the package; the packages' names end with it
# (paramlab-VERSION-win64...).
set(PARAMLAB_INSTALLED_TOOLCHAIN cmake/x86_64-w64-mingw32.cmake)
set(PARAMLAB_PACKAGE_SYSTEM win64)
