# The targets a program body links, paramlab::program and paramlab::program_windowed: the runtime,
# its entry, and every flag a body needs for a whole report, as usage requirements, so that a body
# built in this tree and one built outside it against the installed package get the same.

# Every procedure of the body keeps its own frame record and its own name: no inlining of one
# procedure into another (helpers marked always_inline, which stand for statements of their caller,
# are still inlined), no sibling calls, and none of the copies that a compiler makes under another
# name (constant-propagated, scalar-replaced, partly inlined, identical ones folded). Every check call
# keeps its own site. A report then names each calling procedure with the line of its call.
set(paramlab_body_options
  -g
  -fno-omit-frame-pointer
  -mno-omit-leaf-frame-pointer
  -fno-optimize-sibling-calls
  -fno-inline)
foreach(option -fno-partial-inlining -fno-ipa-cp -fno-ipa-sra -fno-ipa-icf -fno-crossjumping -fno-tree-tail-merge
               -fno-reorder-blocks-and-partition)
  list(APPEND paramlab_body_options "$<$<CXX_COMPILER_ID:GNU>:${option}>")
endforeach()

# On 64-bit ARM, whose processor does not fault on an integer division by zero, the compiler checks
# each divisor and calls the runtime's handler (rtl/system/divide_check.cpp) when it is zero.
# Only the compile carries the check: the handler is the runtime's own, so no sanitizer library is
# linked.
if(PARAMLAB_PROCESSOR STREQUAL "aarch64")
  list(APPEND paramlab_body_options -fsanitize=integer-divide-by-zero -fno-sanitize-recover=integer-divide-by-zero)
endif()

# The link: static on Windows and (PARAMLAB_STATIC) on Linux; on Linux not position-independent,
# so that code and static data lie below 4 GiB and report addresses stay put. The runtime's own
# targets add the thread wrapper and the system libraries they call.
set(paramlab_body_link_options "")
if(NOT WIN32)
  list(APPEND paramlab_body_options -fno-pie)
endif()
# A static link is never position-independent (-static-pie would be): -no-pie is only for the
# dynamic one, and clang warns that it is unused beside -static.
if(WIN32 OR PARAMLAB_STATIC)
  list(APPEND paramlab_body_link_options -static)
elseif(NOT WIN32)
  list(APPEND paramlab_body_link_options -no-pie)
endif()

foreach(kind program program_windowed)
  add_library(paramlab_${kind} INTERFACE)
  add_library(paramlab::${kind} ALIAS paramlab_${kind})
  set_target_properties(paramlab_${kind} PROPERTIES EXPORT_NAME ${kind})
  target_compile_features(paramlab_${kind} INTERFACE cxx_std_20)
  target_compile_options(paramlab_${kind} INTERFACE ${paramlab_body_options}
                         # Installed, paramlabConfig.cmake adds the same for the project that finds it.
                         "$<BUILD_INTERFACE:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>")
  target_link_options(paramlab_${kind} INTERFACE ${paramlab_body_link_options})
endforeach()
target_link_libraries(paramlab_program INTERFACE paramlab_main paramlab_rtl)
target_link_libraries(paramlab_program_windowed INTERFACE paramlab_main_windowed paramlab_rtl)
