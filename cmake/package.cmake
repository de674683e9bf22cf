# The packages `cpack` makes from the install rules: on Linux a .deb of the programs (paramlab) and
# one of the runtime for development (paramlab-dev), and a .tar.gz of everything; from the Windows
# build a .zip of the three programs and their README.txt.
set(CPACK_PACKAGE_NAME paramlab)
set(CPACK_PACKAGE_VENDOR "the paramlab authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two teaching console programs on procedure parameters, and their checked runtime")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME paramlab-${PROJECT_VERSION}-win32)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the paramlab authors")
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME paramlab)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME paramlab-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION devel)
  # The programs link statically and need nothing. A program built against the runtime links
  # statically too, with the C and C++ libraries' archives; the runtime reads its line information
  # itself and needs no other library.
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "g++ (>= 4:12), libc6-dev")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "cmake (>= 3.25)")
endif()

include(CPack)
cpack_add_component(programs DISPLAY_NAME "Programs"
  DESCRIPTION "larger and stepwise, two teaching console programs on procedure parameters, with console-listener and the manual pages")
cpack_add_component(development DISPLAY_NAME "Runtime for development"
  DESCRIPTION "The checked console runtime as static libraries, its public header and the CMake package paramlab, for program bodies of one's own")
