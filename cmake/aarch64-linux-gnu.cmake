# Toolchain of the 64-bit ARM Linux build: Debian's g++-aarch64-linux-gnu; ctest runs the built
# programs under qemu-aarch64. Use: cmake --preset linux-aarch64.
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

# Every test executable runs as: qemu-aarch64 -L /usr/aarch64-linux-gnu PROGRAM ARGUMENT...
# (the prefix holds the arm64 C library for anything linked dynamically; the tests link statically),
# with PARAMLAB_EMULATOR naming the emulator, so that a test can skip what no emulated program can do.
set(PARAMLAB_QEMU qemu-aarch64 -L /usr/${PARAMLAB_CROSS_TRIPLE})
set(CMAKE_CROSSCOMPILING_EMULATOR env PARAMLAB_EMULATOR=qemu-aarch64 ${PARAMLAB_QEMU})
