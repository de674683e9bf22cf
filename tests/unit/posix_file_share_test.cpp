// Share modes between two processes: every pair of access and sharing against Windows's rule, and no truncation by a
// refused open.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "osapi.h"

namespace {

struct Open {
  const char* name;
  DWORD access, share;
};

// Read, write or both, each sharing nothing, reading, writing or both.
const Open opens[] = {
    {"R/-", GENERIC_READ, 0},
    {"R/r", GENERIC_READ, FILE_SHARE_READ},
    {"R/w", GENERIC_READ, FILE_SHARE_WRITE},
    {"R/rw", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"W/-", GENERIC_WRITE, 0},
    {"W/r", GENERIC_WRITE, FILE_SHARE_READ},
    {"W/w", GENERIC_WRITE, FILE_SHARE_WRITE},
    {"W/rw", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
    {"RW/-", GENERIC_READ | GENERIC_WRITE, 0},
    {"RW/r", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ},
    {"RW/w", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE},
    {"RW/rw", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
};

// Whether a second open (column, in the order of `opens`) succeeds beside a first one (row) that
// another process holds: o it opens, X it is refused with 32. Written down from the same pairs
// run under Wine: an open is refused when it asks for an access the first does not share, or does
// not share an access the first holds.
const char* const windows_rule[] = {
    "XXXXXXXXXXXX",  // R/-
    "XoXoXXXXXXXX",  // R/r
    "XXXXXoXoXXXX",  // R/w
    "XoXoXoXoXoXo",  // R/rw
    "XXXXXXXXXXXX",  // W/-
    "XXooXXXXXXXX",  // W/r
    "XXXXXXooXXXX",  // W/w
    "XXooXXooXXoo",  // W/rw
    "XXXXXXXXXXXX",  // RW/-
    "XXXoXXXXXXXX",  // RW/r
    "XXXXXXXoXXXX",  // RW/w
    "XXXoXXXoXXXo",  // RW/rw
};

class ShareModes : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/posix_share_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    file_ = dir_ + "/file";
    std::ofstream(file_) << "hello";
  }
  void TearDown() override {
    release();
    std::filesystem::remove_all(dir_);
  }

  // Another process opens the file as `first` and holds it until release().
  void hold(const Open& first) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    holder_ = fork();
    if (holder_ == 0) {
      close(ready[0]);
      close(done[1]);
      HANDLE h = CreateFileA(file_.c_str(), first.access, first.share, nullptr, OPEN_EXISTING, 0, nullptr);
      char opened = h == INVALID_HANDLE_VALUE ? 'n' : 'y';
      if (write(ready[1], &opened, 1) != 1) _exit(1);
      char byte;
      while (read(done[0], &byte, 1) > 0) {}
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    close(ready[0]);
    ASSERT_EQ(opened, 'y') << "the first open, " << first.name;
  }
  void release() {
    if (holder_ <= 0) return;
    close(done_);
    int status = 0;
    waitpid(holder_, &status, 0);
    holder_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::string content() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string dir_, file_;
  pid_t holder_ = -1;
  int done_ = -1;
};

TEST_F(ShareModes, EveryPairOfAccessAndSharingFollowsWindowsRule) {
  for (size_t row = 0; row < std::size(opens); ++row) {
    hold(opens[row]);
    std::string seen;
    for (const Open& second : opens) {
      SetLastError(0);
      HANDLE h = CreateFileA(file_.c_str(), second.access, second.share, nullptr, OPEN_EXISTING, 0, nullptr);
      seen += h == INVALID_HANDLE_VALUE ? (GetLastError() == ERROR_SHARING_VIOLATION ? 'X' : '?') : 'o';
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    EXPECT_EQ(seen, windows_rule[row]) << "the first open " << opens[row].name;
    release();
  }
  // With every other open gone, any open succeeds again.
  HANDLE alone = CreateFileA(file_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(alone, INVALID_HANDLE_VALUE);
  CloseHandle(alone);
}

// A file its owner may write but not read (mode 0200): opens that only write hold their marks as
// any other, and follow the same rule. Run by a user who cannot read the file (root reads any).
TEST_F(ShareModes, WritersOfAFileTheyCannotReadFollowTheRule) {
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const std::string file = dir_ + "/write-only";
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  pid_t child = fork();
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(1);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0200);
    if (fd < 0 || close(fd) != 0 || open(file.c_str(), O_RDONLY) >= 0) _exit(2);
    std::string seen;
    for (const Open* first = opens + 4; first != opens + 8; ++first) {
      HANDLE held = CreateFileA(file.c_str(), first->access, first->share, nullptr, OPEN_EXISTING, 0, nullptr);
      if (held == INVALID_HANDLE_VALUE) _exit(3);
      for (const Open* second = opens + 4; second != opens + 8; ++second) {
        SetLastError(0);
        HANDLE h = CreateFileA(file.c_str(), second->access, second->share, nullptr, OPEN_EXISTING, 0, nullptr);
        seen += h == INVALID_HANDLE_VALUE ? (GetLastError() == ERROR_SHARING_VIOLATION ? 'X' : '?') : 'o';
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      }
      seen += ' ';
      CloseHandle(held);
    }
    if (write(result[1], seen.data(), seen.size()) != static_cast<ssize_t>(seen.size())) _exit(4);
    _exit(0);
  }
  close(result[1]);
  char buffer[64];
  ssize_t got = read(result[0], buffer, sizeof buffer);
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's step " << WEXITSTATUS(status);
  // The rows and columns W/-, W/r, W/w and W/rw of the rule.
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0))), "XXXX XXXX XXoo XXoo ");
}

// A refused open changes nothing: the file keeps its bytes. An open that empties the file is tested
// as a writer whatever access it asks for, so a reader that shares only reading keeps its file.
TEST_F(ShareModes, AnOpenRefusedForSharingTruncatesNothing) {
  struct Case {
    const char* name;
    Open first;
    DWORD access, share, disposition;
    bool opens;
    const char* left;
  };
  const Open deny_write_reader = opens[1], sharing_reader = opens[3];
  const Case cases[] = {
      {"a deny-write rewrite beside a deny-write reader", deny_write_reader, GENERIC_WRITE, FILE_SHARE_READ,
       CREATE_ALWAYS, false, "hello"},
      {"CREATE_ALWAYS without write access, sharing nothing", deny_write_reader, GENERIC_READ, 0, CREATE_ALWAYS, false,
       "hello"},
      {"CREATE_ALWAYS without write access beside a deny-write reader", deny_write_reader, GENERIC_READ,
       FILE_SHARE_READ, CREATE_ALWAYS, false, "hello"},
      {"TRUNCATE_EXISTING beside a deny-write reader", deny_write_reader, GENERIC_WRITE, FILE_SHARE_READ,
       TRUNCATE_EXISTING, false, "hello"},
      {"a rewrite beside a reader that shares writing", sharing_reader, GENERIC_WRITE,
       FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, true, ""},
      {"CREATE_ALWAYS without write access beside a reader that shares writing", sharing_reader, GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file_) << "hello";
    hold(c.first);
    SetLastError(0);
    HANDLE h = CreateFileA(file_.c_str(), c.access, c.share, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
    if (h == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    } else {
      CloseHandle(h);
    }
    EXPECT_EQ(content(), c.left);
    release();
  }
}

// Locks of the program's own on the file's bytes neither meet the share marks nor are moved by them.
TEST_F(ShareModes, DataLocksAreUntouched) {
  HANDLE h = CreateFileA(file_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  int fd = open(file_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_len = 5;
  EXPECT_EQ(fcntl(fd, F_OFD_SETLK, &whole), 0) << "the data bytes are free";
  HANDLE second = CreateFileA(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "a data lock is no share mode";
  CloseHandle(second);
  close(fd);
  CloseHandle(h);
}

// Devices take no part: the null device opens twice, each sharing nothing.
TEST_F(ShareModes, DevicesAreNotLocked) {
  HANDLE a = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE b = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_NE(b, INVALID_HANDLE_VALUE);
  CloseHandle(a);
  CloseHandle(b);
}

}  // namespace
