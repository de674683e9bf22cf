# Toolchain of the 64-bit Windows build: mingw-w64 for x86-64 (Debian's
# g++-mingw-w64-x86-64-posix), its compilers only (what runs its tests is in
# cmake/platforms/windows-x86_64.cmake). Use: cmake --preset windows64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The compilers of the posix thread model, named outright rather than through
# Debian's alternatives (whose default is the win32 model): its libstdc++ has
# std::mutex, std::thread and std::condition_variable, which GoogleTest needs.
# Both models come with g++-mingw-w64-x86-64; -static links libwinpthread in.
set(PARAMLAB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PARAMLAB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PARAMLAB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${PARAMLAB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${PARAMLAB_MINGW_TRIPLE}-windres)

# Headers and libraries come from the cross root only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PARAMLAB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

