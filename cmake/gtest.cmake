# GoogleTest for the tests, linked the same way in every build:
#   target_link_libraries(some_test PRIVATE GTest::gtest_main)
# As its platform file says (PARAMLAB_GTEST): Debian's libgtest-dev ("package"), or built here from
# the sources of Debian's googletest package with the project's own flags ("source", for Windows).
if(PARAMLAB_GTEST STREQUAL "source")
  set(PARAMLAB_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources for the Windows build (Debian package googletest)")
  if(NOT EXISTS "${PARAMLAB_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${PARAMLAB_GOOGLETEST_SOURCE_DIR}: "
                        "install the googletest package (scripts/setup)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_build_tests OFF CACHE BOOL "" FORCE)
  set(gtest_build_samples OFF CACHE BOOL "" FORCE)
  add_subdirectory("${PARAMLAB_GOOGLETEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
