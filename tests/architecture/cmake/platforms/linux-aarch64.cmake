# Clean: only its own system's and processor's files.
set(PARAMLAB_LAYER_SOURCES platform/posix/fault_aarch64.cpp rtl/arch/aarch64/entry_linux.S rtl/lineinfo/lineinfo.cpp)
