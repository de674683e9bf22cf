# The build's platform, a system and a processor: the one place that chooses it. Everything in which
# platforms differ is in its file, cmake/platforms/<system>-<processor>.cmake, which a preset names
# (PARAMLAB_PLATFORM); a build without one takes the platform its compilers build for. The file
# includes its system's part (cmake/systems/<system>.cmake) and its processor's
# (cmake/processors/<processor>.cmake), which set PARAMLAB_SYSTEM and PARAMLAB_PROCESSOR.
include(${CMAKE_CURRENT_LIST_DIR}/platform_name.cmake)
paramlab_platform_name(paramlab_compilers_platform)
set(PARAMLAB_PLATFORM "${paramlab_compilers_platform}" CACHE STRING
    "The platform of the build: the name of its file in cmake/platforms/ (a preset names it)")
set(paramlab_platform_file ${CMAKE_CURRENT_LIST_DIR}/platforms/${PARAMLAB_PLATFORM}.cmake)
if(NOT PARAMLAB_PLATFORM OR NOT EXISTS "${paramlab_platform_file}")
  file(GLOB paramlab_known RELATIVE ${CMAKE_CURRENT_LIST_DIR}/platforms ${CMAKE_CURRENT_LIST_DIR}/platforms/*.cmake)
  string(REPLACE ".cmake" "" paramlab_known "${paramlab_known}")
  message(FATAL_ERROR "paramlab has no platform \"${PARAMLAB_PLATFORM}\" (the compilers build for "
                      "${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR}); known: ${paramlab_known}")
endif()
# A platform file names what its compilers must build for: a preset with the wrong toolchain fails here.
if(NOT PARAMLAB_PLATFORM STREQUAL paramlab_compilers_platform)
  message(FATAL_ERROR "the platform ${PARAMLAB_PLATFORM} needs compilers that build for it; these build "
                      "for ${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR} (a toolchain file chooses them)")
endif()
include(${paramlab_platform_file})
# So a platform file that includes another system's or processor's part fails here.
if(NOT "${PARAMLAB_SYSTEM}-${PARAMLAB_PROCESSOR}" STREQUAL PARAMLAB_PLATFORM)
  message(FATAL_ERROR "${paramlab_platform_file} describes ${PARAMLAB_SYSTEM}-${PARAMLAB_PROCESSOR}, not its own name")
endif()
message(STATUS "paramlab platform: ${PARAMLAB_PLATFORM} (cmake/platforms/${PARAMLAB_PLATFORM}.cmake)")

# What the sources include by name where the platform chooses the header: the file that defines
# how a thread finds its block (rtl/include/thread_vars.h, public) and the fast reading of a plain
# decimal token (rtl/text/text_readnum.cpp). A definition, not an include path, so that a reader
# and a tool see which file it is.
set(PARAMLAB_THREAD_BLOCK_DEFINITION "PARAMLAB_THREAD_BLOCK_H=\"${PROJECT_SOURCE_DIR}/${PARAMLAB_THREAD_BLOCK_HEADER}\"")
get_filename_component(paramlab_thread_block_name ${PARAMLAB_THREAD_BLOCK_HEADER} NAME)
set(PARAMLAB_INSTALLED_THREAD_BLOCK_DEFINITION "PARAMLAB_THREAD_BLOCK_H=\"${paramlab_thread_block_name}\"")
set(PARAMLAB_PLAIN_DECIMAL_DEFINITION "PARAMLAB_PLAIN_DECIMAL_H=\"${PROJECT_SOURCE_DIR}/${PARAMLAB_PLAIN_DECIMAL_HEADER}\"")
# The layer's fault tests name the processor's part of them the same way (PARAMLAB_TEST_PROCESSOR_FAULTS_H),
# where the platform has our own layer.
set(PARAMLAB_TEST_PROCESSOR_FAULTS_DEFINITION
    "PARAMLAB_TEST_PROCESSOR_FAULTS_H=\"${PROJECT_SOURCE_DIR}/${PARAMLAB_TEST_PROCESSOR_FAULTS_HEADER}\"")
