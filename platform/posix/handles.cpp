// Transfers on file descriptors that every subsystem of the layer makes: over partial and interrupted calls.
#include "handles.h"

#include <unistd.h>

#include <cerrno>

namespace posix_layer {

bool write_all(int fd, const void* data, size_t size) {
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

}  // namespace posix_layer
