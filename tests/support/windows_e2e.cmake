# The Windows build's end-to-end tests, found when ctest starts: one for each Windows suite of the host's e2e_tests.
#
# ctest includes this file in the Windows build (TEST_INCLUDE_FILES of tests/CMakeLists.txt, which
# sets PARAMLAB_HOST_E2E, PARAMLAB_WINDOWS_BIN, PARAMLAB_WINDOWS_CHILD_BIN, PARAMLAB_BINARY_DIR and
# PARAMLAB_CMAKE first). Every suite that the host executable lists as Windows<Name> or
# Cases/Windows<Name> becomes the test windows_e2e_<Name>, as the Linux build finds its Linux<Name>
# suites: a new suite runs under Wine without being named here. A host executable that is missing,
# or lists no Windows suite, gives a failing test that says so, never an empty run.
#
#   cmake -DREASON=<text> -P windows_e2e.cmake     that failing test: prints the reason and fails
if(DEFINED REASON)
  message(FATAL_ERROR "windows_e2e: ${REASON}")
endif()

function(paramlab_windows_e2e_failure name reason)
  add_test(windows_e2e_${name} "${PARAMLAB_CMAKE}" "-DREASON=${reason}" -P "${CMAKE_CURRENT_LIST_FILE}")
  set_tests_properties(windows_e2e_${name} PROPERTIES LABELS "e2e;wine")
endfunction()

if(NOT EXISTS "${PARAMLAB_HOST_E2E}")
  paramlab_windows_e2e_failure(HOST_E2E_NOT_BUILT
    "${PARAMLAB_HOST_E2E} is not there: build the Linux build first (or set PARAMLAB_HOST_E2E)")
  return()
endif()
execute_process(COMMAND "${PARAMLAB_HOST_E2E}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  paramlab_windows_e2e_failure(HOST_E2E_CANNOT_LIST "${PARAMLAB_HOST_E2E} --gtest_list_tests failed: ${listed}")
  return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(Cases/)?Windows([A-Za-z0-9_]+)\\.$")
    list(APPEND suites "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
  paramlab_windows_e2e_failure(NO_WINDOWS_SUITES "${PARAMLAB_HOST_E2E} lists no Windows suite")
  return()
endif()

foreach(suite IN LISTS suites)
  set(environment "PARAMLAB_WINDOWS_BIN=${PARAMLAB_WINDOWS_BIN}" "PARAMLAB_WINDOWS_CHILD_BIN=${PARAMLAB_WINDOWS_CHILD_BIN}")
  if(suite STREQUAL "Handoff")
    # The hand-off's listener window would hear every program that ends in a shared prefix: its
    # cases have a prefix of their own.
    list(APPEND environment "PARAMLAB_WINEPREFIX=${PARAMLAB_BINARY_DIR}/wineprefix-handoff")
  endif()
  add_test(windows_e2e_${suite} "${PARAMLAB_HOST_E2E}" "--gtest_filter=Cases/Windows${suite}.*:Windows${suite}.*")
  set_tests_properties(windows_e2e_${suite} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900 LABELS "e2e;wine")
endforeach()
