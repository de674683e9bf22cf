// Share modes as open-file-description locks on bytes far past any data: one per access held and per access denied.
#include "file_share.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>

#include "posix_error.h"

namespace posix_layer {
namespace {

// The marks of one open, each a byte of its own at the far end of the offsets a lock can name,
// where no file holds data: a data lock of the program's own never meets them. An open that reads
// holds a mark as a read lock on its byte, which any number of opens share. One that only writes
// cannot take a read lock: it holds a mark as a write lock on a byte of its own among the mark's
// slots below them, the first that no other open holds.
enum Mark : off_t { holds_reading, holds_writing, denies_reading, denies_writing, marks };
constexpr off_t first_mark = INT64_MAX - marks + 1;
constexpr off_t slots = 64;
constexpr off_t first_slot = first_mark - marks * slots;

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

flock lock_at(short type, off_t start, off_t length) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  return lock;
}

enum class Test { clear, excluded, unsupported, failed };

// Whether another open file description holds any of the marks, on its byte or among its slots.
Test test_marks(int fd, const Marks& m) {
  for (off_t k = 0; k < marks; ++k) {
    if (!m.set[k]) continue;
    for (flock probe : {lock_at(F_WRLCK, first_mark + k, 1), lock_at(F_WRLCK, first_slot + k * slots, slots)}) {
      if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP ? Test::unsupported : Test::failed;
      if (probe.l_type != F_UNLCK) return Test::excluded;
    }
  }
  return Test::clear;
}

void drop_marks(int fd) {
  flock all = lock_at(F_UNLCK, first_slot, 0);  // to the end of the offsets
  fcntl(fd, F_OFD_SETLK, &all);
}

// A write lock on the first free slot of the mark; false when all are taken or refused.
bool take_slot(int fd, off_t k) {
  for (off_t slot = 0; slot < slots; ++slot) {
    flock lock = lock_at(F_WRLCK, first_slot + k * slots + slot, 1);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
  }
  return false;
}

// The marks, as read locks where the description reads, else in slots; false, with none left
// taken, when one of them cannot be taken.
bool set_marks(int fd, bool reads, const Marks& m) {
  for (off_t k = 0; k < marks; ++k) {
    if (!m.set[k]) continue;
    flock lock = lock_at(F_RDLCK, first_mark + k, 1);
    if (reads ? fcntl(fd, F_OFD_SETLK, &lock) != 0 : !take_slot(fd, k)) {
      drop_marks(fd);
      return false;
    }
  }
  return true;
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
  // Two opens that exclude each other may both have passed the test before either set its marks:
  // tested again with its own marks set, at least one of them sees the other and gives way. Marks
  // that cannot be set (a file system that refuses the locks, or a 65th open that only writes
  // while 64 hold a mark's slots) leave the file unlocked for this open.
  bool taken = set_marks(fd, reads, own);
  bool excluded = taken && test_marks(fd, others) == Test::excluded;
  if (excluded) drop_marks(fd);
  return excluded ? fail_with(ERROR_SHARING_VIOLATION) : true;
}

}  // namespace posix_layer
