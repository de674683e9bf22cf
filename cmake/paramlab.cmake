# paramlab_add_program(name [WINDOWED] source...): builds a program body against the runtime into
# bin/. A WINDOWED program is not a console program: what it writes to its standard output and
# error is shown in message boxes (on Linux written to the standard error), and on Windows it is
# linked for the graphical subsystem.

# Programs link statically on Linux, as they do on Windows (whose toolchain file links every
# executable with -static): no dynamic loader runs at start-up. Sanitizer and fuzzing builds need
# the dynamic link and turn this off.
if(NOT WIN32)
  option(PARAMLAB_STATIC "Link the programs and test children statically" ON)
else()
  set(PARAMLAB_STATIC OFF)
endif()

# paramlab_link_static(target): the static link of one executable. A library the runtime uses is
# linked on paramlab_rtl by name and followed by the libraries it needs itself (a static archive
# brings no dependencies along), so that the same list serves the static and the dynamic link.
function(paramlab_link_static target)
  if(PARAMLAB_STATIC)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

function(paramlab_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWED" "" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  if(arg_WINDOWED)
    target_link_libraries(${name} PRIVATE paramlab_main_windowed paramlab_rtl)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
  else()
    target_link_libraries(${name} PRIVATE paramlab_main paramlab_rtl)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
  paramlab_link_static(${name})
endfunction()
