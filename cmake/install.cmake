# What `cmake --install` puts where: the programs with their pages for the people who use them
# (component "programs"), and the runtime as a CMake package for building programs of one's own
# (component "development": static libraries, public headers, paramlabConfig.cmake).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A Windows folder holds the programs at its top, beside the text that says what they are.
if(WIN32)
  set(paramlab_program_dir .)
else()
  set(paramlab_program_dir ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS larger stepwise console-listener RUNTIME DESTINATION ${paramlab_program_dir} COMPONENT programs)
# larger and stepwise keep their debug information: their reports read every frame's function, line
# and file from it. console-listener reports nothing and goes without.
if(NOT WIN32)
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${paramlab_program_dir}/console-listener\"
                  COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT programs)
endif()
include(cmake/pages.cmake)
if(WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT programs)
  install(FILES ${PROJECT_BINARY_DIR}/README-dev.txt DESTINATION . COMPONENT development)
else()
  include(cmake/install_debian.cmake)
  # The licence is in the copyright file beside them.
  install(FILES docs/using.md README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endif()

set(paramlab_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/paramlab)
foreach(part rtl platform base main main_windowed)
  set_target_properties(paramlab_${part} PROPERTIES EXPORT_NAME ${part})
endforeach()
install(TARGETS paramlab_rtl paramlab_platform paramlab_base paramlab_main paramlab_main_windowed paramlab_program
                paramlab_program_windowed
        EXPORT paramlabTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paramlab)
file(GLOB paramlab_public_headers ${PROJECT_SOURCE_DIR}/rtl/include/*.h)
# The platform's way to the per-thread block, which the public header thread_vars.h includes by the
# name that paramlab::rtl passes (PARAMLAB_THREAD_BLOCK_H).
list(APPEND paramlab_public_headers ${PROJECT_SOURCE_DIR}/${PARAMLAB_THREAD_BLOCK_HEADER})
install(FILES ${paramlab_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paramlab COMPONENT development)
install(EXPORT paramlabTargets NAMESPACE paramlab:: DESTINATION ${paramlab_package_dir} COMPONENT development)
# The step after each program's link that the platform needs (PARAMLAB_POST_LINK: on 64-bit Windows
# the large-address-aware bit cleared), beside the config, which adds it to the project's links.
if(PARAMLAB_POST_LINK)
  install(PROGRAMS ${PARAMLAB_POST_LINK} DESTINATION ${paramlab_package_dir} COMPONENT development)
  get_filename_component(PARAMLAB_POST_LINK_NAME ${PARAMLAB_POST_LINK} NAME)
else()
  set(PARAMLAB_POST_LINK_NAME "")
endif()
# The config finds the programs (its component "programs") where the install rules above put them.
set(PARAMLAB_PROGRAMS_DIR ${paramlab_program_dir})
configure_package_config_file(cmake/paramlabConfig.cmake.in ${PROJECT_BINARY_DIR}/paramlabConfig.cmake
                              INSTALL_DESTINATION ${paramlab_package_dir} PATH_VARS PARAMLAB_PROGRAMS_DIR)
# Which requests of a version or a range the package answers: cmake/paramlab_version.cmake.in. The
# runtime is built for one platform: the version file then finds the package unsuitable for a
# project whose compilers build for another, by the platform's name as cmake/platform_name.cmake
# gives it (a pointer size could not tell 64-bit Linux on x86-64 from Linux on ARM or 64-bit Windows).
configure_file(cmake/paramlab_version.cmake.in ${PROJECT_BINARY_DIR}/paramlabVersionRange.cmake @ONLY)
file(READ ${PROJECT_BINARY_DIR}/paramlabVersionRange.cmake paramlab_version_range)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/paramlabConfigVersion.cmake @ONLY CONTENT [[@paramlab_version_range@
# Built for @PARAMLAB_PLATFORM@ alone.
if(NOT PACKAGE_VERSION_UNSUITABLE)
  include("${CMAKE_CURRENT_LIST_DIR}/platform_name.cmake")
  paramlab_platform_name(paramlab_project_platform)
  if(NOT paramlab_project_platform STREQUAL "@PARAMLAB_PLATFORM@")
    set(PACKAGE_VERSION "${PACKAGE_VERSION} (@PARAMLAB_PLATFORM@)")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
  endif()
endif()
]])
install(FILES ${PROJECT_BINARY_DIR}/paramlabConfig.cmake ${PROJECT_BINARY_DIR}/paramlabConfigVersion.cmake
              cmake/paramlab.cmake cmake/platform_name.cmake
        DESTINATION ${paramlab_package_dir} COMPONENT development)
# A cross toolchain that comes with the runtime (PARAMLAB_INSTALLED_TOOLCHAIN, the platform file's):
# a project outside the tree builds with it.
if(PARAMLAB_INSTALLED_TOOLCHAIN)
  install(FILES ${PARAMLAB_INSTALLED_TOOLCHAIN} DESTINATION ${paramlab_package_dir} COMPONENT development)
endif()
