# What the Debian packages hold beside the programs and the runtime, each in the place Debian looks
# for it: the copyright file and the changelog (made from CHANGELOG.md) of both packages, the
# manual pages compressed, and the lintian overrides of the programs' package, each with its reason.
include(${CMAKE_CURRENT_LIST_DIR}/debian_changelog.cmake)

# Who answers for the packages: the Maintainer field and the changelog's signature.
set(PARAMLAB_MAINTAINER "the paramlab authors <paramlab@example.org>"
    CACHE STRING "The packages' maintainer, a name and an address")

find_program(PARAMLAB_GZIP gzip REQUIRED)
set(paramlab_debian_dir ${PROJECT_BINARY_DIR}/debian)
set(paramlab_debian_files "")

# paramlab_gzip(source compressed): compresses at build time as Debian asks, at the highest level
# and without the name and time of the source (-9n), so that the same source gives the same bytes.
function(paramlab_gzip source compressed)
  get_filename_component(name "${compressed}" NAME_WLE)
  get_filename_component(folder "${compressed}" DIRECTORY)
  set(copy "${paramlab_debian_dir}/gzip/${name}")
  add_custom_command(OUTPUT "${compressed}"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${paramlab_debian_dir}/gzip" "${folder}"
                     COMMAND ${CMAKE_COMMAND} -E copy "${source}" "${copy}"
                     COMMAND ${PARAMLAB_GZIP} -9nf "${copy}"
                     COMMAND ${CMAKE_COMMAND} -E rename "${copy}.gz" "${compressed}"
                     DEPENDS "${source}" VERBATIM)
  set(paramlab_debian_files ${paramlab_debian_files} "${compressed}" PARENT_SCOPE)
endfunction()

paramlab_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${paramlab_debian_dir}/changelog ${PROJECT_VERSION}
                          "${PARAMLAB_MAINTAINER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
paramlab_gzip(${paramlab_debian_dir}/changelog ${paramlab_debian_dir}/changelog.gz)

foreach(page larger stepwise console-listener)
  paramlab_gzip(${PARAMLAB_MAN_DIR}/${page}.1 ${paramlab_debian_dir}/man/${page}.1.gz)
  list(APPEND paramlab_man_pages ${paramlab_debian_dir}/man/${page}.1.gz)
endforeach()
add_custom_target(paramlab_debian_files ALL DEPENDS ${paramlab_debian_files})

install(FILES ${paramlab_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
# Each package has its own folder of documents, with its own copy of both.
install(FILES cmake/debian/copyright ${paramlab_debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/paramlab COMPONENT programs)
install(FILES cmake/debian/copyright ${paramlab_debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/paramlab-dev COMPONENT development)
set(paramlab_overrides_dir ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
install(FILES cmake/debian/paramlab.lintian-overrides DESTINATION ${paramlab_overrides_dir} RENAME paramlab
        COMPONENT programs)
install(FILES cmake/debian/paramlab-dev.lintian-overrides DESTINATION ${paramlab_overrides_dir} RENAME paramlab-dev
        COMPONENT development)
