# paramlab_add_program(name source...): builds a program body against the runtime into bin/.
function(paramlab_add_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE paramlab_main paramlab_rtl)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
endfunction()
