// The bottom of the layer: how its handles name file descriptors and modules, and transfers over interruptions.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "posix_winapi.h"

namespace posix_layer {

// A file handle is (fd + 1) * 4: a 32-bit value, never 0 nor 0xFFFFFFFF, for every open descriptor.
inline HANDLE handle_of(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(fd + 1) * 4u));
}

// The descriptor a handle names, or -1 (which every call rejects with EBADF) for a value no
// descriptor gives, the null and the invalid handle among them.
inline int fd_of(HANDLE handle) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value > 0xFFFFFFFFu || value % 4 != 0) return -1;
  return static_cast<int>(value / 4 - 1);
}

// The executable's module handle, where a 32-bit Windows executable is loaded.
constexpr uintptr_t executable_module = 0x400000;

// Writes all size bytes, over partial writes and interrupted calls; false with errno set on failure.
// Inline, as the read below, so that the transfer is made from the caller's frame (docs/architecture.md
// says why).
inline bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t done = write(fd, p, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// One read() of at most size bytes, made again while a signal interrupts it; what read() returns.
inline ssize_t read_uninterrupted(int fd, void* data, size_t size) {
  ssize_t done;
  do done = read(fd, data, size);
  while (done < 0 && errno == EINTR);
  return done;
}

}  // namespace posix_layer
