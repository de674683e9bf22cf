# The architecture check: base/, rtl/ and programs/ never test the platform or include a system
# header of their own, and programs/ include nothing but the public header; only
# platform/include/osapi.h chooses the platform, CMake chooses the per-target sources. Nothing but
# rtl/arch/, the processor's own files, tests the processor or includes its instruction headers.
# A file named for a system or a processor (<name>_<system>.<ext>, <name>_<processor>.<ext>, in
# rtl/arch/<processor>/, or the system's or processor's own part of the platform files; a test of it
# may add _test) is built only for it: only the platform files of that system or processor
# (cmake/platforms/<system>-<processor>.cmake, cmake/systems/<system>.cmake,
# cmake/processors/<processor>.cmake) name it, and no other CMake file, which builds for every
# platform (a system's file for every processor of the system, a processor's for every system).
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

# Macros that name a processor or one of its instruction sets.
set(processor_macros
  "__x86_64__|__x86_64|__amd64__|__amd64|_M_X64|_M_AMD64|__i386__|__i386|i386|__i486__|__i586__"
  "|__i686__|_M_IX86|_X86_|__MMX__|__SSE[0-9_]*__|__SSSE3__|__AVX[0-9A-Z_]*__|__FMA__|__F16C__"
  "|__aarch64__|_M_ARM64|_M_ARM64EC|__arm__|__arm|_M_ARM|__thumb__|__thumb2__|__ARM_ARCH[A-Z0-9_]*"
  "|__ARM_NEON__|__ARM_NEON|__ARM_FEATURE_[A-Z0-9_]*|__riscv[a-z0-9_]*|__powerpc__|__powerpc64__"
  "|__ppc__|__ppc64__|__PPC64__|_M_PPC|__mips__|__mips|__s390__|__s390x__|__sparc__|__ia64__"
  "|_M_IA64|__loongarch__|__loongarch64|__wasm__|__wasm32__|__wasm64__")
string(CONCAT processor_macros ${processor_macros})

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

# Headers of a processor's instructions (the MSVC intrin.h is a system header above).
set(processor_headers
  "[a-z0-9]+intrin\\.h|arm_neon\\.h|arm_sve\\.h|arm_acle\\.h|arm_fp16\\.h|arm_bf16\\.h|cpuid\\.h"
  "|altivec\\.h|riscv_vector\\.h|wasm_simd128\\.h")
string(CONCAT processor_headers ${processor_headers})

# A conditional that names one of the macros; an include (or a test for one) of one of the headers.
set(conditional "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^A-Za-z0-9_].*)?[^A-Za-z0-9_]")
set(after_name "([^A-Za-z0-9_].*)?$")
set(platform_test "${conditional}(${platform_macros})${after_name}")
set(processor_test "${conditional}(${processor_macros})${after_name}")
set(include_of "(#[ \t]*include(_next)?|__has_include)[ \t(]*[<\"]")
set(system_include "${include_of}(${system_headers})[>\"]")
set(processor_include "${include_of}(${processor_headers})[>\"]")
# The one place where the processor may be named: its own sibling files, which CMake chooses.
set(processor_folder "^rtl/arch/")
set(any_include "^[ \t]*#[ \t]*include")
set(public_include "^[ \t]*#[ \t]*include[ \t]*\"paramlab\\.h\"")

set(breaches "")
set(checked 0)
# A function, not a macro: a line that holds a variable's reference is reported as it stands.
function(breach path rule line)
  string(STRIP "${line}" stripped)
  list(APPEND breaches "${path}: ${rule}: ${stripped}")
  set(breaches "${breaches}" PARENT_SCOPE)
endfunction()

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
      if(NOT path MATCHES "${processor_folder}")
        if(line MATCHES "${processor_test}")
          breach("${path}" "tests the processor" "${line}")
        endif()
        if(line MATCHES "${processor_include}")
          breach("${path}" "includes a processor header" "${line}")
        endif()
      endif()
      if(line MATCHES "${system_include}")
        breach("${path}" "includes a system header" "${line}")
      elseif(area STREQUAL "programs" AND line MATCHES "${any_include}" AND NOT line MATCHES "${public_include}")
        breach("${path}" "includes more than the public header" "${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The systems and processors are those of the platform files and of the systems' and processors'
# parts of them. A path in a CMake file is a word of letters, digits and _ . / - that ends in a
# source's or a CMake file's extension.
file(GLOB platform_files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/cmake/platforms/*.cmake")
file(GLOB system_files LIST_DIRECTORIES false "${ROOT}/cmake/systems/*.cmake")
file(GLOB processor_files LIST_DIRECTORIES false "${ROOT}/cmake/processors/*.cmake")
set(systems "")
set(processors "")
foreach(path ${platform_files})
  get_filename_component(name "${path}" NAME_WE)
  if(name MATCHES "^([a-z0-9]+)-([a-z0-9_]+)$")
    list(APPEND systems "${CMAKE_MATCH_1}")
    list(APPEND processors "${CMAKE_MATCH_2}")
  endif()
endforeach()
foreach(kind system processor)
  foreach(path ${${kind}_files})
    get_filename_component(name "${path}" NAME_WE)
    list(APPEND ${kind}s "${name}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES systems)
list(REMOVE_DUPLICATES processors)
# The longer extensions first: a word ends at the whole of its own.
set(path_word "[A-Za-z0-9_./-]+\\.(cmake|cpp|cc|c|hpp|h|inc|S|s)")
# The system or the processor a path is named for, "" when none: by its name's end, by the
# processor's folder, or as the system's or the processor's part of the platform files.
function(named_for path kinds out)
  get_filename_component(base "${path}" NAME_WE)
  set(found "")
  foreach(name ${${kinds}})
    if(base MATCHES "_${name}(_test)?$" OR path MATCHES "(^|/)${kinds}/${name}\\.cmake$"
       OR ("${kinds}" STREQUAL "processors" AND path MATCHES "(^|/)arch/${name}/"))
      set(found "${name}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(cmake_globs "")
foreach(area base rtl programs platform tools tests bench cmake)
  list(APPEND cmake_globs "${ROOT}/${area}/CMakeLists.txt" "${ROOT}/${area}/*.cmake")
endforeach()
file(GLOB_RECURSE cmake_files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${cmake_globs})
# The top's own, not those of the build folders below it.
if(EXISTS "${ROOT}/CMakeLists.txt")
  list(APPEND cmake_files CMakeLists.txt)
endif()
# The planted breaches are a tree of their own, checked as such.
list(FILTER cmake_files EXCLUDE REGEX "^tests/architecture/")
list(SORT cmake_files)
foreach(path ${cmake_files})
  # What the file builds for: a platform file its system and processor, a system's or a
  # processor's part of them (cmake/systems/, cmake/processors/) or a file named for one of them
  # that one, any other file every platform.
  set(own_system "")
  set(own_processor "")
  if(path MATCHES "^cmake/platforms/([a-z0-9]+)-([a-z0-9_]+)\\.cmake$")
    set(own_system "${CMAKE_MATCH_1}")
    set(own_processor "${CMAKE_MATCH_2}")
  elseif(path MATCHES "^cmake/systems/")
    named_for("${path}" systems own_system)
  elseif(path MATCHES "^cmake/processors/")
    named_for("${path}" processors own_processor)
  else()
    named_for("${path}" systems own_system)
    named_for("${path}" processors own_processor)
  endif()
  file(STRINGS "${ROOT}/${path}" lines)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" code "${line}")
    string(REGEX MATCHALL "${path_word}" words "${code}")
    foreach(word ${words})
      named_for("${word}" systems system)
      named_for("${word}" processors processor)
      if(system AND NOT system STREQUAL own_system)
        if(own_system)
          breach("${path}" "builds a file of another system" "${line}")
        elseif(own_processor)
          breach("${path}" "builds a file of one system for every system of its processor" "${line}")
        else()
          breach("${path}" "builds a file of one system for every platform" "${line}")
        endif()
      endif()
      if(processor AND NOT processor STREQUAL own_processor)
        if(own_processor)
          breach("${path}" "builds a file of another processor" "${line}")
        elseif(own_system)
          breach("${path}" "builds a file of one processor for every processor of its system" "${line}")
        else()
          breach("${path}" "builds a file of one processor for every platform" "${line}")
        endif()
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
  message(FATAL_ERROR "architecture_check: the platform or the processor leaks above the interface:\n  ${got}")
else()
  message(STATUS "architecture_check: base/, rtl/ and programs/ stand on the interface alone, the processor only "
                 "in rtl/arch/, and each file named for a system or a processor is built only for it")
endif()
