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

# Programs link statically, as they do on Windows: no dynamic loader runs at start-up. Sanitizer and
# fuzzing builds need the dynamic link and turn this off; a platform whose every link is static says
# ALWAYS (PARAMLAB_STATIC_DEFAULT, its platform file).
if(PARAMLAB_STATIC_DEFAULT STREQUAL "ALWAYS")
  set(PARAMLAB_STATIC ON)
else()
  option(PARAMLAB_STATIC "Link the programs and test children statically" ${PARAMLAB_STATIC_DEFAULT})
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

# The platform's own flags (its file in cmake/platforms/), on everything the build compiles and links.
add_compile_options(${PARAMLAB_COMPILE_OPTIONS})
add_link_options(${PARAMLAB_LINK_OPTIONS})

# Address and undefined-behaviour checks on everything the build compiles; the first report ends
# the process, so a test that provokes one fails. The sanitizers need the dynamic link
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

# The checks that need no run-time library of their own, for a platform without the sanitizers'
# (the checked Windows builds): undefined behaviour and every array bound trap at once, the stack's
# canaries, the C library's checked string functions and the C++ library's assertions, over
# everything the build compiles, GoogleTest included. A trap is an illegal instruction, which the
# runtime reports as any fault of the program (docs/reliability.md). What the canaries and the
# checked functions call lies in the platform's PARAMLAB_CHECKED_LIBRARIES, which the runtime's
# every link then takes (outside the tree too).
option(PARAMLAB_TRAP_CHECKS "Build with trapping undefined-behaviour checks, canaries and library assertions" OFF)
if(PARAMLAB_TRAP_CHECKS)
  add_compile_options(-fsanitize=undefined -fsanitize=bounds-strict -fsanitize-undefined-trap-on-error
                      -fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2 _GLIBCXX_ASSERTIONS)
  add_link_options(-fstack-protector-strong)
  list(APPEND PARAMLAB_SYSTEM_LIBRARIES ${PARAMLAB_CHECKED_LIBRARIES})
endif()

# Fuzz targets (tests/fuzz): clang's libFuzzer, with the same checks, over the whole runtime.
option(PARAMLAB_FUZZ "Build the fuzz targets (clang)" OFF)
if(PARAMLAB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_compile_definitions(PARAMLAB_KEEP_THREAD_CREATE)
  add_link_options(-fsanitize=address,undefined)
endif()
