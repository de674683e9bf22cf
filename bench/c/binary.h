/* The standard files as bytes: the Windows C runtime otherwise turns each LF written into CR LF. */
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
static inline void binary_stdio(void) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
#else
static inline void binary_stdio(void) {}
#endif
