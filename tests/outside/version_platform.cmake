# The package's version file takes a project that builds for the runtime's platform and refuses one
# that builds for another, also of the same pointer size, by the platform's name.
#   cmake -DBUILD=<paramlab build> -DSOURCE=<paramlab tree> -DPLATFORM=<its platform> -DWORK=<scratch dir>
#         -P version_platform.cmake
cmake_minimum_required(VERSION 3.25)
# The version file as installed: platform_name.cmake beside it.
file(REMOVE_RECURSE "${WORK}")
file(COPY "${BUILD}/paramlabConfigVersion.cmake" "${SOURCE}/cmake/platform_name.cmake" DESTINATION "${WORK}")

# ask(system processor pointer_size var): whether the package suits a project on that platform.
function(ask system processor pointer_size var)
  set(CMAKE_SYSTEM_NAME ${system})
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_SIZEOF_VOID_P ${pointer_size})
  set(PACKAGE_FIND_VERSION "")
  set(PACKAGE_VERSION_UNSUITABLE FALSE)
  include("${WORK}/paramlabConfigVersion.cmake")
  if(PACKAGE_VERSION_UNSUITABLE)
    set(${var} refused PARENT_SCOPE)
  else()
    set(${var} taken PARENT_SCOPE)
  endif()
endfunction()

set(cases
  "Linux x86_64 8 linux-x86_64"
  "Linux aarch64 8 linux-aarch64"
  "Windows AMD64 8 windows-x86_64"
  "Windows i686 4 windows-i386"
  "Linux i686 4 linux-i386")
set(wrong "")
foreach(case IN LISTS cases)
  string(REPLACE " " ";" case "${case}")
  list(GET case 0 system)
  list(GET case 1 processor)
  list(GET case 2 pointer_size)
  list(GET case 3 name)
  ask(${system} ${processor} ${pointer_size} answer)
  if(name STREQUAL PLATFORM)
    set(want taken)
  else()
    set(want refused)
  endif()
  if(NOT answer STREQUAL want)
    string(APPEND wrong "\n  ${system} on ${processor} (${name}): ${answer}, not ${want}")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "version_platform: the package built for ${PLATFORM} answers wrongly:${wrong}")
endif()
message(STATUS "version_platform: the package built for ${PLATFORM} is taken there and refused on the other platforms")
