# The Windows build's own C baselines (PARAMLAB_BENCH_PARTS of its platform file), included by
# bench/CMakeLists.txt: stepwise and the reading floor with the exit's broadcasts, and the desktop's
# keeper.
foreach(baseline stepwise_handoff floor_read_handoff hold_desktop)
  add_executable(c_${baseline} ${CMAKE_CURRENT_LIST_DIR}/c/${baseline}.c)
  target_compile_options(c_${baseline} PRIVATE -O2)
  target_link_libraries(c_${baseline} PRIVATE user32)
  set_target_properties(c_${baseline} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endforeach()
