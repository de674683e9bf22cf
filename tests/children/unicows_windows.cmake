# Unicode layer libraries of the tests' own, each in a directory of its own beside the children: one
# with every name, one lacking a required name, one lacking only "ReadConsoleOutputW". The Windows
# build's (PARAMLAB_CHILD_PARTS of its platform file), included by tests/children/CMakeLists.txt.
set(PARAMLAB_WIDE_NAMES GetStringTypeExW CharLowerBuffW CharUpperBuffW CharLowerW CharUpperW
    MultiByteToWideChar WideCharToMultiByte GetStartupInfoW GetCommandLineW GetModuleFileNameW
    GetModuleHandleW DeleteFileW MoveFileW CreateDirectoryW RemoveDirectoryW SetCurrentDirectoryW
    GetCurrentDirectoryW GetFileAttributesW SetFileAttributesW CreateFileW WriteConsoleW ReadConsoleW
    ReadConsoleOutputW)
foreach(variant every lacking_GetFileAttributesW lacking_ReadConsoleOutputW)
  set(def "LIBRARY unicows.dll\nEXPORTS\n")
  foreach(name ${PARAMLAB_WIDE_NAMES})
    if(NOT variant STREQUAL "lacking_${name}")
      string(APPEND def "  ${name} = thunk_${name}\n")
    endif()
  endforeach()
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/unicows_${variant}.def)
  file(WRITE ${def_file} "${def}")
  add_library(unicows_${variant} SHARED ${CMAKE_CURRENT_LIST_DIR}/unicows_library_windows.cpp ${def_file})
  set_target_properties(unicows_${variant} PROPERTIES OUTPUT_NAME unicows PREFIX ""
                        RUNTIME_OUTPUT_DIRECTORY ${PARAMLAB_CHILD_DIR}/unicows_${variant}
                        IMPORT_PREFIX "" IMPORT_SUFFIX "_${variant}.dll.a")
  add_dependencies(child_selection unicows_${variant})
endforeach()
