# paramlab_platform_name(var): the platform the compilers build for, as <system>-<processor>
# (linux-x86_64, linux-aarch64, windows-i386), or "" when paramlab knows no such system or processor.
# The one place that turns CMake's names of a system and a processor into ours; installed beside
# paramlabConfig.cmake, whose version file compares a project's platform with the runtime's.
function(paramlab_platform_name var)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" system)
  if(NOT system MATCHES "^(linux|windows)$")
    set(system "")
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
    set(processor i386)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(processor x86_64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(processor aarch64)
  else()
    set(processor "")
  endif()
  if(system AND processor)
    set(${var} "${system}-${processor}" PARENT_SCOPE)
  else()
    set(${var} "" PARENT_SCOPE)
  endif()
endfunction()
