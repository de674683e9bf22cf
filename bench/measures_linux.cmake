# The Linux builds' benchmarks (PARAMLAB_BENCH_PARTS of their platform files), included by
# bench/CMakeLists.txt: the hot paths under Google Benchmark, whole runs of the programs, and the C
# floor of stepwise linked statically.
find_package(benchmark REQUIRED)
add_executable(rtl_bench ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp)
target_include_directories(rtl_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl)
target_link_libraries(rtl_bench PRIVATE paramlab_rtl benchmark::benchmark_main)

add_executable(bench_compare ${CMAKE_CURRENT_LIST_DIR}/compare.cpp)
set_target_properties(bench_compare PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")

# Whole runs of larger, normal and ending in a report with line information, beside a stdio
# program that does the normal run's work.
add_executable(larger_stdio ${CMAKE_CURRENT_LIST_DIR}/larger_stdio.cpp)
paramlab_link_static(larger_stdio)
add_executable(report_bench ${CMAKE_CURRENT_LIST_DIR}/report_bench.cpp)
target_compile_definitions(report_bench PRIVATE "PARAMLAB_LARGER=\"$<TARGET_FILE:larger>\""
                                                "PARAMLAB_LARGER_STDIO=\"$<TARGET_FILE:larger_stdio>\"")
target_link_libraries(report_bench PRIVATE benchmark::benchmark_main)
add_dependencies(report_bench larger larger_stdio)

# The exit-time hand-off when nobody listens: what it adds to every run, beside whole runs of stepwise.
add_executable(handoff_bench ${CMAKE_CURRENT_LIST_DIR}/handoff_bench.cpp)
target_include_directories(handoff_bench PRIVATE ${CMAKE_SOURCE_DIR}/rtl)
target_compile_definitions(handoff_bench PRIVATE "PARAMLAB_STEPWISE=\"$<TARGET_FILE:stepwise>\"")
target_link_libraries(handoff_bench PRIVATE paramlab_rtl benchmark::benchmark_main)
add_dependencies(handoff_bench stepwise)

# stepwise's C baseline linked statically, as the programs are: the floor of a process that prints
# three lines.
add_executable(c_stepwise_static ${CMAKE_CURRENT_LIST_DIR}/c/stepwise.c)
target_compile_options(c_stepwise_static PRIVATE -O2)
target_link_options(c_stepwise_static PRIVATE -static)
set_target_properties(c_stepwise_static PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
