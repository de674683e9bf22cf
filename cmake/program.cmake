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

# What the platform adds (PARAMLAB_BODY_OPTIONS of its file in cmake/platforms/: on Linux code below
# 4 GiB, so that report addresses stay put; on 64-bit ARM the divisor checks), and the link: static
# on Windows and (PARAMLAB_STATIC) on Linux, else what the platform adds to a dynamic one
# (PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS: on Linux -no-pie; a static link is never position-independent,
# -static-pie would be, and clang warns that -no-pie is unused beside -static). The runtime's own
# targets add the thread wrapper and the system libraries they call.
list(APPEND paramlab_body_options ${PARAMLAB_BODY_OPTIONS})
if(PARAMLAB_STATIC)
  set(paramlab_body_link_options -static)
else()
  set(paramlab_body_link_options ${PARAMLAB_BODY_DYNAMIC_LINK_OPTIONS})
endif()
# What every body's link needs besides (PARAMLAB_BODY_LINK_OPTIONS: on 64-bit Windows the image low).
list(APPEND paramlab_body_link_options ${PARAMLAB_BODY_LINK_OPTIONS})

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
