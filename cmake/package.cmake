# The packages `cpack` makes from the install rules: on Linux a .deb of the programs (paramlab) and
# one of the runtime for development (paramlab-dev), and a .tar.gz of everything; from the Windows
# build a .zip of the three programs and their README.txt, and paramlab-dev-VERSION-win32.zip (win64
# from the 64-bit build) of the runtime for development (headers, static libraries, the CMake
# package and the mingw toolchain file), from which a project of its own builds a program for
# Windows.
set(CPACK_PACKAGE_NAME paramlab)
set(CPACK_PACKAGE_VENDOR "the paramlab authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
# The platform's name in the packages' names (its file's PARAMLAB_PACKAGE_SYSTEM): win32, win64, Linux.
set(CPACK_SYSTEM_NAME ${PARAMLAB_PACKAGE_SYSTEM})

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL programs development)
  set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME paramlab-${PROJECT_VERSION}-${PARAMLAB_PACKAGE_SYSTEM})
  set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME paramlab-dev-${PROJECT_VERSION}-${PARAMLAB_PACKAGE_SYSTEM})
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PARAMLAB_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME paramlab)
  # larger and stepwise link statically; console-listener links the C and C++ libraries, which
  # dpkg-shlibdeps names.
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
  # Each description: a synopsis, then lines of at most 80 columns.
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION [[teaching console programs on procedure parameters
larger reads two whole numbers and prints the larger, handed back through a
by-reference parameter; stepwise traces three variables through a procedure
with two parameters by reference and one by value. Both are built with range,
overflow, stack and I/O checks: a failed check ends the program with a
numbered report that names every calling procedure with its line.
The package also holds console-listener, which takes the console screen that
a program hands over at exit, and the manual pages.]])
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION [[checked console runtime of paramlab, for programs of one's own
The runtime under larger and stepwise as static libraries, its public headers
and the CMake package paramlab (find_package(paramlab), paramlab_add_program),
for building program bodies that get the same checks and the same reports.]])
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
