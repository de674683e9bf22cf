# Makes both .deb packages of a build with cpack and holds them to lintian: no error and no warning
# that the package does not override itself. Ends with exit code 4 (the test's skip code) when
# lintian is not installed.
#
#   cmake -DBUILD=<paramlab build> -DWORK=<scratch dir> -DLINTIAN=<lintian or empty> -P lintian.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT LINTIAN)
  message("lintian is not installed (scripts/setup installs it): the packages were not checked")
  cmake_language(EXIT 4)
endif()
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR cpack -G DEB --config "${BUILD}/CPackConfig.cmake"
                        -B "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cpack failed (${code}):\n${out}")
endif()
file(GLOB packages "${WORK}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "cpack made ${count} .deb packages, not the two of paramlab and paramlab-dev:\n${out}")
endif()
foreach(package IN LISTS packages)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 "${package}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  get_filename_component(name "${package}" NAME)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "lintian finds errors or warnings in ${name} (${code}):\n${out}${err}")
  endif()
  message(STATUS "lintian: ${name}: no error, no warning that is not overridden\n${out}")
endforeach()
