// Share modes as open-file-description locks on bytes far past any data: one per access held and per access denied.
#include "file_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "posix_error.h"

namespace posix_layer {
namespace {

// The marks of one open, each a byte of its own at the far end of the offsets a lock can name,
// where no file holds data: a data lock of the program's own never meets them.
enum Mark : off_t { holds_reading, holds_writing, denies_reading, denies_writing, marks };
constexpr off_t first_mark = INT64_MAX - marks + 1;

struct Marks {
  bool set[marks] = {};
};

// The marks an open sets: each access it asks for is held, each it does not share is denied.
Marks marks_of(bool reads, bool writes, DWORD share_mode) {
  Marks m;
  m.set[holds_reading] = reads;
  m.set[holds_writing] = writes;
  m.set[denies_reading] = !(share_mode & FILE_SHARE_READ);
  m.set[denies_writing] = !(share_mode & FILE_SHARE_WRITE);
  return m;
}

// The marks of other opens that exclude an open with these: the denial of an access it asks for,
// and the holding of an access it does not share.
Marks excluding(const Marks& own, bool tested_as_writer) {
  Marks m;
  m.set[denies_reading] = own.set[holds_reading];
  m.set[denies_writing] = own.set[holds_writing] || tested_as_writer;
  m.set[holds_reading] = own.set[denies_reading];
  m.set[holds_writing] = own.set[denies_writing];
  return m;
}

flock lock_of(short type, off_t mark) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = first_mark + mark;
  lock.l_len = 1;
  return lock;
}

enum class Test { clear, excluded, unsupported, failed };

// Whether another open file description holds a lock on any of the marks.
Test test_marks(int fd, const Marks& m) {
  for (off_t k = 0; k < marks; ++k) {
    if (!m.set[k]) continue;
    flock probe = lock_of(F_WRLCK, k);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
      return errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP ? Test::unsupported : Test::failed;
    if (probe.l_type != F_UNLCK) return Test::excluded;
  }
  return Test::clear;
}

void drop_marks(int fd) {
  flock all = lock_of(F_UNLCK, 0);
  all.l_len = marks;
  fcntl(fd, F_OFD_SETLK, &all);
}

// Read locks on the marks; false, with none left taken, when one of them cannot be taken.
bool set_marks(int fd, const Marks& m) {
  for (off_t k = 0; k < marks; ++k) {
    if (!m.set[k]) continue;
    flock lock = lock_of(F_RDLCK, k);
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      drop_marks(fd);
      return false;
    }
  }
  return true;
}

// A read lock needs a description that reads. A handle that only writes keeps its marks on a
// second, reading description of the same file, kept here until the handle is closed.
struct ExtraLock {
  int fd;
  int lock_fd;
};
std::mutex extra_mutex;
std::vector<ExtraLock> extra_locks;

int reopen_for_reading(int fd) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

bool take_share_lock(int fd, bool reads, bool writes, DWORD share_mode, bool truncates) {
  struct stat st;
  // An open for neither reading nor writing takes part in no share test, as on Windows.
  if ((!reads && !writes) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const Marks own = marks_of(reads, writes, share_mode);
  const Marks others = excluding(own, truncates);
  switch (test_marks(fd, others)) {
    case Test::clear: break;
    case Test::excluded: return fail_with(ERROR_SHARING_VIOLATION);
    case Test::unsupported: return true;  // a file system without these locks opens the file unlocked
    case Test::failed: return fail_from_errno();
  }
  int lock_fd = reads ? fd : reopen_for_reading(fd);
  // A file this user may write but not read is tested, but holds no marks for later opens to see.
  if (lock_fd < 0) return true;
  // Two opens that exclude each other may both have passed the test before either set its marks:
  // tested again with its own marks set, at least one of them sees the other and gives way. Marks
  // that cannot be set (a file system that refuses the locks) leave the file unlocked.
  bool taken = set_marks(lock_fd, own);
  bool excluded = taken && test_marks(lock_fd, others) == Test::excluded;
  if (excluded) drop_marks(lock_fd);
  if (lock_fd != fd) {
    if (taken && !excluded) {
      std::lock_guard<std::mutex> guard(extra_mutex);
      extra_locks.push_back({fd, lock_fd});
    } else {
      close(lock_fd);
    }
  }
  return excluded ? fail_with(ERROR_SHARING_VIOLATION) : true;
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
