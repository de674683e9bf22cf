# The end-to-end tests of a build whose programs the Linux host drives (Windows under Wine, 64-bit ARM under qemu), found when ctest starts.
#
# ctest includes this file in such a build (TEST_INCLUDE_FILES of tests/e2e/CMakeLists.txt, which sets
# first PARAMLAB_HOST_E2E, PARAMLAB_CMAKE, PARAMLAB_E2E_PLATFORM (the suites' prefix, the platform
# file's entry: Windows, Aarch64), PARAMLAB_E2E_LABELS, PARAMLAB_E2E_ENVIRONMENT, and PARAMLAB_E2E_ENVIRONMENT_<Suite>
# for a suite that needs more). Every suite that the host executable lists as <Platform><Name> or
# Cases/<Platform><Name> becomes  the test <platform>_e2e_<Name>, as the Linux build finds its
# Linux<Name> suites: a new suite runs on the other platform without being named here. A host
# executable that is missing, or lists no suite of the platform, gives a failing test that says
# so, never an empty run.
#
#   cmake -DREASON=<text> -P hosted_e2e.cmake     that failing test: prints the reason and fails
if(DEFINED REASON)
  message(FATAL_ERROR "hosted_e2e: ${REASON}")
endif()

string(TOLOWER "${PARAMLAB_E2E_PLATFORM}" platform_lower)
string(TOUPPER "${PARAMLAB_E2E_PLATFORM}" platform_upper)
set(test_prefix "${platform_lower}_e2e")

function(paramlab_hosted_e2e_failure name reason)
  add_test(${test_prefix}_${name} "${PARAMLAB_CMAKE}" "-DREASON=${reason}" -P "${CMAKE_CURRENT_LIST_FILE}")
  set_tests_properties(${test_prefix}_${name} PROPERTIES LABELS "${PARAMLAB_E2E_LABELS}")
endfunction()

if(NOT EXISTS "${PARAMLAB_HOST_E2E}")
  paramlab_hosted_e2e_failure(HOST_E2E_NOT_BUILT
    "${PARAMLAB_HOST_E2E} is not there: build the Linux build first (or set PARAMLAB_HOST_E2E)")
  return()
endif()
execute_process(COMMAND "${PARAMLAB_HOST_E2E}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE listed TIMEOUT 60)
if(NOT listed EQUAL 0)
  paramlab_hosted_e2e_failure(HOST_E2E_CANNOT_LIST "${PARAMLAB_HOST_E2E} --gtest_list_tests failed: ${listed}")
  return()
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^(Cases/)?${PARAMLAB_E2E_PLATFORM}([A-Z][A-Za-z0-9_]*)\\.$")
    list(APPEND suites "${CMAKE_MATCH_2}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT suites)
  paramlab_hosted_e2e_failure(NO_${platform_upper}_SUITES
    "${PARAMLAB_HOST_E2E} lists no ${PARAMLAB_E2E_PLATFORM} suite")
  return()
endif()

foreach(suite IN LISTS suites)
  set(environment ${PARAMLAB_E2E_ENVIRONMENT} ${PARAMLAB_E2E_ENVIRONMENT_${suite}})
  add_test(${test_prefix}_${suite} "${PARAMLAB_HOST_E2E}"
           "--gtest_filter=Cases/${PARAMLAB_E2E_PLATFORM}${suite}.*:${PARAMLAB_E2E_PLATFORM}${suite}.*")
  set_tests_properties(${test_prefix}_${suite} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900
                                                          LABELS "${PARAMLAB_E2E_LABELS}")
endforeach()
