# The child that walks its frames while other threads hold the loader's and the heap's locks: the
# 64-bit Windows build's (PARAMLAB_CHILD_PARTS of its platform file), included by
# tests/children/CMakeLists.txt.
paramlab_add_child(child_locks_held PRIVATE_HEADERS locks_held_windows.cpp)
