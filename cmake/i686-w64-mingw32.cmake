# Toolchain of the 32-bit Windows build: mingw-w64 for i686 (Debian's
# g++-mingw-w64-i686), its compilers only (what runs its tests is in
# cmake/platforms/windows-i386.cmake). Use: cmake --preset windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The compilers of the posix thread model, named outright rather than through
# Debian's alternatives (whose default is the win32 model): its libstdc++ has
# std::mutex, std::thread and std::condition_variable, which GoogleTest needs.
# Both models come with g++-mingw-w64-i686; -static links libwinpthread in.
set(PARAMLAB_MINGW_TRIPLE i686-w64-mingw32)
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

