# Compile and link flags shared by the runtime, the programs and the tests.

# Frame records on every procedure, and every check call at its own site, so that
# reports name the right statement and walk the whole frame chain.
add_compile_options(
  -g
  -fno-omit-frame-pointer
  -mno-omit-leaf-frame-pointer
  -fno-optimize-sibling-calls
  "-ffile-prefix-map=${CMAKE_SOURCE_DIR}/="
  -Wall -Wextra
)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-crossjumping -fno-tree-tail-merge -fno-reorder-blocks-and-partition -fno-ipa-icf)
endif()

# Programs link statically on Linux, as they do on Windows (whose toolchain file links every
# executable with -static): no dynamic loader runs at start-up. Sanitizer and fuzzing builds need
# the dynamic link and turn this off.
if(NOT WIN32)
  option(PARAMLAB_STATIC "Link the programs and test children statically" ON)
else()
  set(PARAMLAB_STATIC OFF)
endif()

# paramlab_link_static(target): the static link of an executable that is no program body (a body
# gets it from paramlab::program). A library the runtime uses is linked on paramlab_rtl by name and
# followed by the libraries it needs itself (a static archive brings no dependencies along), so
# that the same list serves the static and the dynamic link.
function(paramlab_link_static target)
  if(PARAMLAB_STATIC)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# The processor's own sources (rtl/arch/<processor>/, platform/posix/*_<processor>.cpp,
# platform/include/arch/<processor>/) follow the target processor, whatever the system.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  set(PARAMLAB_PROCESSOR i386)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(PARAMLAB_PROCESSOR x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(PARAMLAB_PROCESSOR aarch64)
else()
  message(FATAL_ERROR "paramlab has no processor part for ${CMAKE_SYSTEM_PROCESSOR} (i386, x86_64, aarch64)")
endif()

# How a thread finds its block of runtime values (rtl/<dir>/thread_block.h): the Windows build
# reads a system slot straight from the thread's own block, since its compiler's thread-local
# storage is an emulation that costs a locked look-up per access; elsewhere the compiler's own.
if(WIN32)
  set(PARAMLAB_THREAD_BLOCK arch/i386)
  add_link_options(-static)
else()
  set(PARAMLAB_THREAD_BLOCK arch/native)
  # Code and static data below 4 GiB: report addresses fit eight digits and stay put.
  add_compile_options(-fno-pie)
  add_link_options(-no-pie)

  # Address and undefined-behaviour checks on everything the build compiles; the first report
  # ends the process, so a test that provokes one fails. The sanitizers need the dynamic link
  # (PARAMLAB_STATIC=OFF). The executables stay below 4 GiB, so the report tests keep their meaning.
  option(PARAMLAB_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
  if(PARAMLAB_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
    # With the address checks, GCC 12 takes the std::function members inside <regex> for maybe
    # uninitialised: a false report from within the library, in every test that uses a regex.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      add_compile_options(-Wno-maybe-uninitialized)
    endif()
    add_link_options(-fsanitize=address,undefined)
  endif()

  # Fuzz targets (tests/fuzz): clang's libFuzzer, with the same checks, over the whole runtime.
  option(PARAMLAB_FUZZ "Build the fuzz targets (clang)" OFF)
  if(PARAMLAB_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_compile_definitions(PARAMLAB_KEEP_THREAD_CREATE)
    add_link_options(-fsanitize=address,undefined)
  endif()
endif()
