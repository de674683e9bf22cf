// Share modes of files opened by name, held as open-file-description locks.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// Takes the lock that share_mode asks for on fd, opened with the given access: none shared is a
// write lock, any sharing a read lock. False, with the last error set (32 for a conflict), when
// another open holds a lock that excludes it. Only regular files are locked.
bool take_share_lock(int fd, bool reads, bool writes, DWORD share_mode);

// Drops the extra description a lock of fd was taken on, if any; called before fd is closed.
void release_share_lock(int fd);

}  // namespace posix_layer
