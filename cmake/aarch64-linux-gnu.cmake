# Toolchain of the 64-bit ARM Linux build: Debian's g++-aarch64-linux-gnu (its compilers only; what
# runs its tests is in cmake/platforms/linux-aarch64.cmake). Use: cmake --preset linux-aarch64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PARAMLAB_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PARAMLAB_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${PARAMLAB_CROSS_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${PARAMLAB_CROSS_TRIPLE}-gcc)
# The arm64 libraries (GoogleTest) are Debian's multiarch packages in /usr/lib/aarch64-linux-gnu,
# which the cross compiler searches itself.
set(CMAKE_LIBRARY_ARCHITECTURE ${PARAMLAB_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH /usr/${PARAMLAB_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

