/* The standard files as bytes, and the bare transfers of the floors: the system's own write and
   read calls (WriteFile and ReadFile on Windows, whose C runtime otherwise turns each LF written
   into CR LF and adds its own layer to each transfer). */
#pragma once

#include <stddef.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>
static inline void binary_stdio(void) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}
/* What one call wrote to the standard output, or -1. */
static inline long long bare_write(const void* data, size_t size) {
  DWORD done = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), data, (DWORD)size, &done, NULL)) return -1;
  return done;
}
/* What one call read from the standard input: 0 at its end, -1 on failure. */
static inline long long bare_read(void* data, size_t size) {
  DWORD done = 0;
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), data, (DWORD)size, &done, NULL))
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  return done;
}
#else
#include <unistd.h>
static inline void binary_stdio(void) {}
static inline long long bare_write(const void* data, size_t size) { return write(1, data, size); }
static inline long long bare_read(void* data, size_t size) { return read(0, data, size); }
#endif
