# paramlab_add_program(name [WINDOWED] source...): builds a program body against the runtime into
# bin/, in this tree and, installed beside paramlabConfig.cmake, in a project of its own.
#
# Everything the body needs comes from the target it links, paramlab::program (or
# paramlab::program_windowed): the runtime, its entry, the flags that keep every procedure's frame,
# the link that keeps report addresses stable, and source names relative to the top of the project
# in the report's lines. The helper adds the output folder and, for a WINDOWED program, the
# subsystem.
#
# A WINDOWED program is not a console program: what it writes to its standard output and error is
# shown in message boxes (on Linux written to the standard error), and on Windows it is linked for
# the graphical subsystem.
function(paramlab_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "WINDOWED" "" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  if(arg_WINDOWED)
    target_link_libraries(${name} PRIVATE paramlab::program_windowed)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE TRUE)
  else()
    target_link_libraries(${name} PRIVATE paramlab::program)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()
