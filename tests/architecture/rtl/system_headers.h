// Planted: system headers included directly, and the layer's own declarations.
#pragma once
#include <windows.h>
#include <unistd.h>
#include <sys/stat.h>
#include "posix_winapi.h"
#if __has_include(<winbase.h>)
#endif
