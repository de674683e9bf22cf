# Unit tests of platform/posix/, the Windows-shaped interface on Linux: included where the build has that layer.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(posix_layer_tests
  ${CMAKE_CURRENT_LIST_DIR}/arguments_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_casemap_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_fault_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_share_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_filesystem_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_locale_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_message_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_module_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_process_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_screen_buffer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_string_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix_threads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8_codecs_test.cpp
)
# The layer's private headers (handle encoding, the UTF-8 codec, the command-line join).
target_include_directories(posix_layer_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../platform/posix)
target_link_libraries(posix_layer_tests PRIVATE paramlab_platform GTest::gtest_main util)
# The tests that hold the layer against the runtime see the runtime's headers too, and only they.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/arguments_test.cpp ${CMAKE_CURRENT_LIST_DIR}/posix_names_test.cpp
  PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/rtl)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/utf8_codecs_test.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR})
target_link_libraries(posix_layer_tests PRIVATE paramlab_rtl)
# The fault test's processor part, as the platform file names it.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/posix_fault_test.cpp PROPERTIES
  COMPILE_DEFINITIONS "${PARAMLAB_TEST_PROCESSOR_FAULTS_DEFINITION}")
# The console test counts the layer's write() calls.
target_link_options(posix_layer_tests PRIVATE -Wl,--wrap=write)
gtest_discover_tests(posix_layer_tests NO_PRETTY_VALUES PROPERTIES LABELS unit)
