# The architecture check: base/, rtl/ and programs/ never test the platform or include a system
# header of their own, and programs/ include nothing but the public header; only
# platform/include/osapi.h chooses the platform, CMake chooses the per-target sources.
#
#   cmake -DROOT=<tree> -P architecture_check.cmake                 fails on any breach in <tree>
#   cmake -DROOT=<tree> -DEXPECTED=<file> -P architecture_check.cmake
#                                     passes when the breaches found are exactly those <file> lists
#
# A breach is reported as "<path relative to ROOT>: <rule>: <line>", one a line.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "architecture_check: give -DROOT=<tree>")
endif()
# A relative root is taken from the working directory, as a shell user means it.
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

# Macros that name an operating system, a C library or a compiler that comes with one.
set(platform_macros
  "_WIN32|_WIN64|WIN32|_WINDOWS|__WINDOWS__|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER"
  "|__linux__|__linux|linux|__gnu_linux__|__unix__|__unix|unix|__APPLE__|__MACH__|__ANDROID__"
  "|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|__GLIBC__|__BIONIC__|_POSIX_VERSION"
  "|_POSIX_C_SOURCE|_XOPEN_SOURCE|_GNU_SOURCE")
string(CONCAT platform_macros ${platform_macros})

# Headers of the Windows system and of POSIX (and its Linux and C-library relatives). The runtime
# reaches the system only through osapi.h, so the layer's own declarations are on the list too.
set(system_headers
  "windows\\.h|win[a-z0-9_]*\\.h|w32api\\.h|ole[a-z0-9]*\\.h|objbase\\.h|shellapi\\.h|shlobj\\.h"
  "|tlhelp32\\.h|psapi\\.h|dbghelp\\.h|imagehlp\\.h|io\\.h|direct\\.h|conio\\.h|process\\.h|tchar\\.h"
  "|excpt\\.h|intrin\\.h|unistd\\.h|fcntl\\.h|sys/[^>\"]*|pthread\\.h|dlfcn\\.h|termios\\.h|poll\\.h"
  "|dirent\\.h|pwd\\.h|grp\\.h|netdb\\.h|netinet/[^>\"]*|arpa/[^>\"]*|semaphore\\.h|spawn\\.h"
  "|sched\\.h|signal\\.h|csignal|ucontext\\.h|iconv\\.h|langinfo\\.h|link\\.h|execinfo\\.h|pty\\.h"
  "|utmp\\.h|syslog\\.h|mqueue\\.h|aio\\.h|glob\\.h|fnmatch\\.h|wordexp\\.h|libgen\\.h|strings\\.h"
  "|features\\.h|linux/[^>\"]*|asm/[^>\"]*|bits/[^>\"]*|posix_winapi\\.h")
string(CONCAT system_headers ${system_headers})

set(platform_test
    "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^A-Za-z0-9_].*)?[^A-Za-z0-9_](${platform_macros})([^A-Za-z0-9_].*)?$")
set(system_include "(#[ \t]*include(_next)?|__has_include)[ \t(]*[<\"](${system_headers})[>\"]")
set(any_include "^[ \t]*#[ \t]*include")
set(public_include "^[ \t]*#[ \t]*include[ \t]*\"paramlab\\.h\"")

set(breaches "")
set(checked 0)
macro(breach path rule line)
  string(STRIP "${line}" stripped)
  list(APPEND breaches "${path}: ${rule}: ${stripped}")
endmacro()

set(sources_glob *.c *.cc *.cpp *.h *.hpp *.inc *.S *.s)
foreach(area base rtl programs)
  set(globs "")
  foreach(g ${sources_glob})
    list(APPEND globs "${ROOT}/${area}/${g}")
  endforeach()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${globs})
  list(SORT files)
  list(LENGTH files n)
  math(EXPR checked "${checked} + ${n}")
  foreach(path ${files})
    file(STRINGS "${ROOT}/${path}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "${platform_test}")
        breach("${path}" "tests the platform" "${line}")
      endif()
      if(line MATCHES "${system_include}")
        breach("${path}" "includes a system header" "${line}")
      elseif(area STREQUAL "programs" AND line MATCHES "${any_include}" AND NOT line MATCHES "${public_include}")
        breach("${path}" "includes more than the public header" "${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A root that holds none of the three areas is a wrong root, not a clean tree.
if(checked EQUAL 0)
  message(FATAL_ERROR "architecture_check: no sources in base/, rtl/ or programs/ under ${ROOT}")
endif()

if(EXPECTED)
  file(STRINGS "${EXPECTED}" expected REGEX "^[^#]")
  list(SORT expected)
  list(SORT breaches)
  if(NOT expected STREQUAL breaches)
    list(JOIN expected "\n  " want)
    list(JOIN breaches "\n  " got)
    message(FATAL_ERROR "architecture_check: expected the breaches\n  ${want}\nbut found\n  ${got}")
  endif()
  list(LENGTH breaches n)
  message(STATUS "architecture_check: the ${n} planted breaches are found, and nothing else")
elseif(breaches)
  list(JOIN breaches "\n  " got)
  message(FATAL_ERROR "architecture_check: the platform leaks above the interface:\n  ${got}")
else()
  message(STATUS "architecture_check: base/, rtl/ and programs/ stand on the interface alone")
endif()
