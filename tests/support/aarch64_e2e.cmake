# The 64-bit ARM build's end-to-end tests, found when ctest starts: one for each Aarch64 suite of the host's e2e_tests.
#
# ctest includes this file in the 64-bit ARM build (TEST_INCLUDE_FILES of tests/CMakeLists.txt,
# which sets PARAMLAB_HOST_E2E, PARAMLAB_AARCH64_BIN, PARAMLAB_AARCH64_CHILD_BIN,
# PARAMLAB_AARCH64_EMULATOR and PARAMLAB_CMAKE first). Every suite that the host executable lists
# as Aarch64<Name> or Cases/Aarch64<Name> becomes the test aarch64_e2e_<Name>; the host executable
# starts the programs under the emulator itself. A host executable that is missing, or lists no
# Aarch64 suite, gives a failing test that says so, never an empty run.
#
#   cmake -DREASON=<text> -P aarch64_e2e.cmake     that failing test: prints the reason and fails
if(DEFINED REASON)
  message(FATAL_ERROR "aarch64_e2e: ${REASON}")
endif()

function(paramlab_aarch64_e2e_failure name reason)
  add_test(aarch64_e2e_${name} "${PARAMLAB_CMAKE}" "-DREASON=${reason}" -P "${CMAKE_CURRENT_LIST_FILE}")
  set_tests_properties(aarch64_e2e_${name} PROPERTIES LABELS "e2e")
endfunction()

if(NOT EXISTS "${PARAMLAB_HOST_E2E}")
  paramlab_aarch64_e2e_failure(HOST_E2E_NOT_BUILT
    "${PARAMLAB_HOST_E2E} is not there: build the Linux build first (or set PARAMLAB_HOST_E2E)")
  return()
endif()
execute_process(COMMAND "${PARAMLAB_HOST_E2E}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  paramlab_aarch64_e2e_failure(HOST_E2E_CANNOT_LIST "${PARAMLAB_HOST_E2E} --gtest_list_tests failed: ${listed}")
  return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(Cases/)?Aarch64([A-Za-z0-9_]+)\\.$")
    list(APPEND suites "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
  paramlab_aarch64_e2e_failure(NO_AARCH64_SUITES "${PARAMLAB_HOST_E2E} lists no Aarch64 suite")
  return()
endif()

foreach(suite IN LISTS suites)
  set(environment "PARAMLAB_AARCH64_BIN=${PARAMLAB_AARCH64_BIN}" "PARAMLAB_AARCH64_CHILD_BIN=${PARAMLAB_AARCH64_CHILD_BIN}"
                  "PARAMLAB_AARCH64_EMULATOR=${PARAMLAB_AARCH64_EMULATOR}")
  add_test(aarch64_e2e_${suite} "${PARAMLAB_HOST_E2E}" "--gtest_filter=Cases/Aarch64${suite}.*:Aarch64${suite}.*")
  set_tests_properties(aarch64_e2e_${suite} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900 LABELS "e2e")
endforeach()
