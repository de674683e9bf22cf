# The end-to-end test harness (library paramlab_test_support) and its self-tests (harness_tests).
# Included from tests/CMakeLists.txt; the harness runs on the Linux host only.
if(NOT WIN32)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  set(PARAMLAB_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
      "Wine prefix of the test run (created on first use; $PARAMLAB_WINEPREFIX overrides it)")

  set(_paramlab_support "${CMAKE_CURRENT_LIST_DIR}")
  add_library(paramlab_test_support STATIC
    "${_paramlab_support}/command.cpp"
    "${_paramlab_support}/failure.cpp"
    "${_paramlab_support}/process_run.cpp"
    "${_paramlab_support}/proc_state.cpp"
    "${_paramlab_support}/pty_session.cpp"
    "${_paramlab_support}/screen_text.cpp"
    "${_paramlab_support}/wine.cpp"
    "${_paramlab_support}/write_trace.cpp")
  target_include_directories(paramlab_test_support PUBLIC "${_paramlab_support}")
  target_compile_features(paramlab_test_support PUBLIC cxx_std_20)
  target_compile_definitions(paramlab_test_support PRIVATE
    "PARAMLAB_WINEPREFIX_DEFAULT=\"${PARAMLAB_WINEPREFIX}\"")
  target_link_libraries(paramlab_test_support PUBLIC util)

  add_executable(harness_tests "${_paramlab_support}/harness_test.cpp")
  target_link_libraries(harness_tests PRIVATE paramlab_test_support GTest::gtest_main)
  gtest_discover_tests(harness_tests TEST_FILTER "-Wine.*" NO_PRETTY_VALUES PROPERTIES LABELS unit)
  gtest_discover_tests(harness_tests TEST_FILTER "Wine.*" NO_PRETTY_VALUES TEST_LIST harness_wine_tests)
  paramlab_label_discovered(harness_wine_tests unit wine)
endif()
