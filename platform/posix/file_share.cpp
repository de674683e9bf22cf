// Share modes as open-file-description locks: exclusive opens take a write lock, sharing opens a read lock.
#include "file_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "posix_error.h"

namespace posix_layer {
namespace {

// A lock needs a description with the access of its kind (a write lock one that writes). When the
// open's own description lacks it, the lock is taken on a second description of the same file,
// kept here until the handle is closed.
struct ExtraLock {
  int fd;
  int lock_fd;
};
std::mutex extra_mutex;
std::vector<ExtraLock> extra_locks;

int reopen(int fd, int access) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return open(path, access | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

bool take_share_lock(int fd, bool reads, bool writes, DWORD share_mode) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  short type = share_mode == 0 ? F_WRLCK : F_RDLCK;
  int lock_fd = fd;
  if (type == F_WRLCK ? !writes : !reads) {
    lock_fd = reopen(fd, type == F_WRLCK ? O_WRONLY : O_RDONLY);
    if (lock_fd < 0) {
      // A file this process may only read is held against writers; one it may only write is not
      // locked, as a write lock would refuse the sharing that was asked for.
      if (type == F_RDLCK) return true;
      type = F_RDLCK;
      lock_fd = fd;
    }
  }
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(lock_fd, F_OFD_SETLK, &lock) != 0) {
    int error = errno;
    if (lock_fd != fd) close(lock_fd);
    if (error == EAGAIN || error == EACCES) return fail_with(ERROR_SHARING_VIOLATION);
    // A file system without these locks opens the file unlocked.
    if (error == EINVAL || error == ENOLCK || error == EOPNOTSUPP) return true;
    errno = error;
    return fail_from_errno();
  }
  if (lock_fd != fd) {
    std::lock_guard<std::mutex> guard(extra_mutex);
    extra_locks.push_back({fd, lock_fd});
  }
  return true;
}

void release_share_lock(int fd) {
  std::lock_guard<std::mutex> guard(extra_mutex);
  for (ExtraLock& e : extra_locks) {
    if (e.fd != fd) continue;
    close(e.lock_fd);
    e = extra_locks.back();
    extra_locks.pop_back();
    return;
  }
}

}  // namespace posix_layer
