// Window messages on Linux: broadcast queries and sent messages to listeners of this user over Unix sockets.
//
// A listener is a window: a SOCK_SEQPACKET socket in the user's directory, named by its window
// handle in decimal. A message is one request of six little-endian 32-bit words (message, wParam,
// lParam, sender's process id, sender's thread id, kind) answered by one little-endian 32-bit
// signed result. Addresses in the parameters are addresses in this process, which the listener
// reads and writes itself.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include "posix_error.h"

using namespace posix_layer;

namespace {

constexpr uint32_t kind_broadcast_query = 1;
constexpr uint32_t kind_sent_message = 2;

// A program sends window messages only as it ends, and its exit must not hang on listeners: one
// listener may take this long to take a message and answer it, and all of them together this long
// from the first message on. A listener that let its time run out is not asked again.
constexpr auto answer_time = std::chrono::seconds(5);
constexpr auto all_answers_time = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

struct Waiting {
  std::mutex mutex;
  bool started = false;
  Clock::time_point deadline;
  // Listeners that did not answer in time, in a fixed table: the exit after a fault's report
  // sends these messages too, and must not allocate (the allocator's lock may be held). One
  // silent listener past the table's end may be asked again, still within all_answers_time.
  uint32_t silent[64];
  size_t silent_count = 0;
};
Waiting waiting;

// Starts the deadline of all answers, with the first message of the process: it covers the walks
// of the directory as well as the waits.
void start_deadline() {
  std::lock_guard<std::mutex> guard(waiting.mutex);
  if (!waiting.started) {
    waiting.started = true;
    waiting.deadline = Clock::now() + all_answers_time;
  }
}

bool past_deadline() {
  std::lock_guard<std::mutex> guard(waiting.mutex);
  return waiting.started && Clock::now() >= waiting.deadline;
}

// The time this message may wait for `handle`: at most answer_time, never past the deadline, and
// none for a listener that was silent before.
Clock::duration wait_allowed(uint32_t handle) {
  start_deadline();
  std::lock_guard<std::mutex> guard(waiting.mutex);
  const uint32_t* silent_begin = waiting.silent;
  const uint32_t* silent_end = silent_begin + waiting.silent_count;
  if (std::find(silent_begin, silent_end, handle) != silent_end) return Clock::duration::zero();
  return std::clamp<Clock::duration>(waiting.deadline - Clock::now(), Clock::duration::zero(), answer_time);
}

void mark_silent(uint32_t handle) {
  std::lock_guard<std::mutex> guard(waiting.mutex);
  if (waiting.silent_count < std::size(waiting.silent)) waiting.silent[waiting.silent_count++] = handle;
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

enum class Directory { usable, absent, refused };

// This process's user, asked once: the runtime never changes it.
uid_t own_user() {
  static const uid_t user = geteuid();
  return user;
}

// Opens the directory `name` under `parent` (a path from the working directory for AT_FDCWD)
// without following a link at its last level, and keeps it only when this user owns it and
// nobody else may enter or write it.
Directory open_private(int parent, const char* name, int& fd) {
  fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Directory::absent : Directory::refused;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != own_user() || (st.st_mode & 077) != 0) {
    close(fd);
    fd = -1;
    return Directory::refused;
  }
  return Directory::usable;
}

// The listeners' directory: $XDG_RUNTIME_DIR/paramlab/windows, else /tmp/paramlab-UID/windows,
// each of its own levels checked. The base is taken as its path says, links and all, so the
// user's own level is opened through it in the same call.
Directory open_windows(int& fd) {
  fd = -1;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The path is made on the stack: nothing of the hand-off allocates (see the silent table).
  char own[PATH_MAX];
  int length = runtime && runtime[0] == '/'
                   ? std::snprintf(own, sizeof own, "%s/paramlab", runtime)
                   : std::snprintf(own, sizeof own, "/tmp/paramlab-%u", static_cast<unsigned>(own_user()));
  if (length < 0 || static_cast<size_t>(length) >= sizeof own) return Directory::refused;
  int level;
  Directory found = open_private(AT_FDCWD, own, level);
  if (found != Directory::usable) return found;
  Descriptor hold(level);
  return open_private(level, "windows", fd);
}

// A window handle from a socket's name: decimal, no leading zero, 1 to 0xFFFFFFFF.
bool handle_of_name(const char* name, uint32_t& handle) {
  if (name[0] < '1' || name[0] > '9' || std::strlen(name) > 10) return false;
  uint64_t value = 0;
  for (const char* p = name; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  handle = static_cast<uint32_t>(value);
  return true;
}

// The handles of the sockets in the directory, in ascending order, read in one pass with getdents64
// into a buffer on the stack and kept in pages mapped for the walk: the exit after a fault's report
// comes here with the allocator's lock perhaps held by the faulting thread (opendir and the heap
// allocate). One pass and one sort, however many sockets killed listeners left behind.
class Listeners {
 public:
  Listeners() = default;
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;
  ~Listeners() {
    if (handles_) munmap(handles_, capacity_ * sizeof *handles_);
  }

  // Reads the directory; false when it cannot be read, or the exit's deadline passes first.
  bool read(int directory) {
    if (lseek(directory, 0, SEEK_SET) != 0) return false;
    alignas(8) char buffer[4096];
    for (;;) {
      if (past_deadline()) return false;
      long got = syscall(SYS_getdents64, directory, buffer, sizeof buffer);
      if (got < 0) return false;
      if (got == 0) break;
      for (long at = 0; at < got;) {
        // The kernel's record: inode (8), offset (8), record length (2), type (1), the name.
        unsigned short size;
        std::memcpy(&size, buffer + at + 16, sizeof size);
        const char* name = buffer + at + 19;
        const unsigned char type = static_cast<unsigned char>(buffer[at + 18]);
        at += size;
        uint32_t handle;
        struct stat st;
        if (!handle_of_name(name, handle)) continue;
        if (type == DT_SOCK ||
            (type == DT_UNKNOWN && fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode)))
          if (!add(handle)) return false;
      }
    }
    // Names with leading zeros are no handles: each handle is there once.
    std::sort(handles_, handles_ + count_);
    return true;
  }

  const uint32_t* begin() const { return handles_; }
  const uint32_t* end() const { return handles_ + count_; }

 private:
  bool add(uint32_t handle) {
    if (count_ == capacity_) {
      size_t capacity = capacity_ ? 2 * capacity_ : 1024;
      void* grown = capacity_ ? mremap(handles_, capacity_ * sizeof *handles_, capacity * sizeof *handles_, MREMAP_MAYMOVE)
                              : mmap(nullptr, capacity * sizeof *handles_, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (grown == MAP_FAILED) return false;
      handles_ = static_cast<uint32_t*>(grown);
      capacity_ = capacity;
    }
    handles_[count_++] = handle;
    return true;
  }

  uint32_t* handles_ = nullptr;
  size_t count_ = 0, capacity_ = 0;
};

enum class Delivery { answered, unreachable, not_answered };

void put_word(unsigned char* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Waits up to `until` for the answer on peer; false when it does not come in time.
bool await_answer(int peer, Clock::time_point until) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{peer, POLLIN, 0};
    int n = poll(&ready, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Connects to the listener `handle` in the directory, and when it runs as this user, lets it reach
// this process's memory, sends the request and waits for its answer as long as wait_allowed says.
Delivery deliver(int directory, uint32_t handle, const uint32_t (&words)[6], int32_t& result) {
  Clock::duration allowed = wait_allowed(handle);
  if (allowed <= Clock::duration::zero()) return Delivery::not_answered;
  Clock::time_point until = Clock::now() + allowed;
  Descriptor peer(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (peer.fd < 0) return Delivery::unreachable;
  // A listener whose queue of connections is full holds the connect until it takes one.
  auto usec = std::chrono::ceil<std::chrono::microseconds>(allowed).count();
  timeval limit{static_cast<time_t>(usec / 1000000), static_cast<suseconds_t>(usec % 1000000)};
  setsockopt(peer.fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%u", directory, handle);
  if (connect(peer.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EAGAIN && errno != EINPROGRESS && errno != EINTR) return Delivery::unreachable;
    mark_silent(handle);
    return Delivery::not_answered;
  }
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (getsockopt(peer.fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != own_user())
    return Delivery::unreachable;
  unsigned char request[24];
  for (int i = 0; i < 6; ++i) put_word(request + 4 * i, words[i]);
  // Where only a parent may read another process's memory, this listener may, while it answers.
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(credentials.pid), 0, 0, 0);
  unsigned char answer[4];
  ssize_t got = -1;
  bool in_time = true;
  if (send(peer.fd, request, sizeof request, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(sizeof request)) {
    in_time = await_answer(peer.fd, until);
    if (in_time) got = recv(peer.fd, answer, sizeof answer, MSG_DONTWAIT);
  }
  prctl(PR_SET_PTRACER, 0, 0, 0, 0);
  if (!in_time) mark_silent(handle);
  if (got != static_cast<ssize_t>(sizeof answer)) return Delivery::not_answered;
  result = static_cast<int32_t>(answer[0] | answer[1] << 8 | answer[2] << 16 | static_cast<uint32_t>(answer[3]) << 24);
  return Delivery::answered;
}

// A parameter as its 32-bit word; false when it has no 32-bit form. Compared as 64-bit numbers:
// where a pointer has 32 bits, UINT32_MAX as an intptr_t is -1, and every value has the form.
bool word_of(intptr_t value, uint32_t& word) {
  const int64_t wide = value;
  if (wide < INT32_MIN || wide > int64_t{UINT32_MAX}) return false;
  word = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

// Emulates BroadcastSystemMessageA to applications: asks the listeners of this user in ascending
// handle order, skipping those it cannot reach and those that do not answer in time (5 s each, 10 s
// for all messages of the process together, the walks of the directory included), and with BSF_QUERY stops at the first that answers
// BROADCAST_QUERY_DENY (result 0). No directory is no
// listener (result 1); a directory with the wrong owner or mode is not used (-1, error 5), nor
// are parameters without a 32-bit form (-1, error 87). Leaves out the other flags and recipients.
LONG WINAPI BroadcastSystemMessageA(DWORD flags, LPDWORD lpInfo, UINT Msg, WPARAM wParam, LPARAM lParam) {
  uint32_t w, l;
  if (!word_of(static_cast<intptr_t>(wParam), w) || !word_of(lParam, l)) {
    fail_with(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (lpInfo && *lpInfo != 0 && !(*lpInfo & BSM_APPLICATIONS)) return 1;
  start_deadline();
  int directory;
  Directory found = open_windows(directory);
  if (found == Directory::absent) return 1;
  if (found == Directory::refused) {
    fail_with(ERROR_ACCESS_DENIED);
    return -1;
  }
  Descriptor hold(directory);
  const uint32_t words[6] = {Msg, w, l, GetCurrentProcessId(), GetCurrentThreadId(), kind_broadcast_query};
  Listeners listeners;
  if (!listeners.read(directory)) return 1;
  for (const uint32_t* p = listeners.begin(); p != listeners.end(); ++p) {
    if (past_deadline()) break;
    int32_t result = 0;
    if (deliver(directory, *p, words, result) == Delivery::answered && (flags & BSF_QUERY) &&
        result == BROADCAST_QUERY_DENY)
      return 0;
  }
  return 1;
}

// Emulates SendMessageA to a listener of this user: waits for its answer, within the time limits of
// BroadcastSystemMessageA, and returns it. A window that is not there, not this user's, or a handle
// without a 32-bit form fails with 1400; one that does not answer in time with 1460; both return 0. Leaves out every
// window but listeners.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  uint32_t w, l;
  uintptr_t window = reinterpret_cast<uintptr_t>(hWnd);
  if (window == 0 || window > UINT32_MAX) return fail_with(ERROR_INVALID_WINDOW_HANDLE);
  if (!word_of(static_cast<intptr_t>(wParam), w) || !word_of(lParam, l)) return fail_with(ERROR_INVALID_PARAMETER);
  int directory;
  if (open_windows(directory) != Directory::usable) return fail_with(ERROR_INVALID_WINDOW_HANDLE);
  Descriptor hold(directory);
  const uint32_t words[6] = {Msg, w, l, GetCurrentProcessId(), GetCurrentThreadId(), kind_sent_message};
  int32_t result = 0;
  switch (deliver(directory, static_cast<uint32_t>(window), words, result)) {
    case Delivery::answered: return result;
    case Delivery::unreachable: return fail_with(ERROR_INVALID_WINDOW_HANDLE);
    case Delivery::not_answered: return fail_with(ERROR_TIMEOUT);
  }
  return 0;
}
