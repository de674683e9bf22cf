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
# The build's own way to the per-thread block, which the public header thread_vars.h includes.
list(APPEND paramlab_public_headers ${PROJECT_SOURCE_DIR}/rtl/${PARAMLAB_THREAD_BLOCK}/thread_block.h)
install(FILES ${paramlab_public_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paramlab COMPONENT development)
install(EXPORT paramlabTargets NAMESPACE paramlab:: DESTINATION ${paramlab_package_dir} COMPONENT development)
# The config finds the programs (its component "programs") where the install rules above put them.
set(PARAMLAB_PROGRAMS_DIR ${paramlab_program_dir})
configure_package_config_file(cmake/paramlabConfig.cmake.in ${PROJECT_BINARY_DIR}/paramlabConfig.cmake
                              INSTALL_DESTINATION ${paramlab_package_dir} PATH_VARS PARAMLAB_PROGRAMS_DIR)
# Which requests of a version or a range the package answers: cmake/paramlab_version.cmake.in. The
# pointer-size check keeps a Linux package from a Windows build and the other way round.
configure_file(cmake/paramlab_version.cmake.in ${PROJECT_BINARY_DIR}/paramlabConfigVersion.cmake @ONLY)
file(APPEND ${PROJECT_BINARY_DIR}/paramlabConfigVersion.cmake "
if(NOT \"\${CMAKE_SIZEOF_VOID_P}\" STREQUAL \"\" AND NOT CMAKE_SIZEOF_VOID_P STREQUAL \"${CMAKE_SIZEOF_VOID_P}\")
  set(PACKAGE_VERSION \"\${PACKAGE_VERSION} (${CMAKE_SIZEOF_VOID_P}-byte pointers)\")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
")
install(FILES ${PROJECT_BINARY_DIR}/paramlabConfig.cmake ${PROJECT_BINARY_DIR}/paramlabConfigVersion.cmake
              cmake/paramlab.cmake
        DESTINATION ${paramlab_package_dir} COMPONENT development)
# The cross toolchain comes with the Windows runtime: a project outside the tree builds with it.
if(WIN32)
  install(FILES cmake/i686-w64-mingw32.cmake DESTINATION ${paramlab_package_dir} COMPONENT development)
endif()
