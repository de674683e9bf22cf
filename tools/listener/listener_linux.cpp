// The listener on Linux: a socket in the user's window directory, and the program's memory through process_vm_*.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "listener.h"

// The option that gives a Unix socket's peer as a pidfd (Linux 6.5), where the C library does not
// name it yet; older systems refuse it, and the pidfd is opened from the process id instead.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace {

// True while the sender on peer still waits for its answer: it has neither closed the connection
// nor shut it down. A sender that gave up may have ended, and its process id may be another's now.
bool still_waiting(int peer) {
  pollfd state{peer, POLLRDHUP, 0};
  return poll(&state, 1, 0) == 0;
}

// True while the process of the descriptor `process` (a pidfd) has not ended: while it lives its
// process id is its own, and no other process's.
bool still_alive(int process) {
  pollfd state{process, POLLIN, 0};
  return process >= 0 && poll(&state, 1, 0) == 0;
}

// The memory of the sender on `peer`, and of no other process: reached only while the sender still
// waits for the answer and the process its credentials named when it connected (held as a pidfd)
// still lives, so that its process id cannot have passed to another.
class ProcessMemory : public listener::Memory {
 public:
  int peer = -1;
  int process = -1;
  pid_t pid = 0;
  bool write(uint32_t named, uint32_t address, const void* data, size_t size) override {
    if (!reachable(named)) return false;
    iovec local{const_cast<void*>(data), size}, remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    return process_vm_writev(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
  }
  bool read(uint32_t named, uint32_t address, void* data, size_t size) override {
    if (!reachable(named)) return false;
    iovec local{data, size}, remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
  }

 private:
  bool reachable(uint32_t named) const {
    return pid > 0 && named == static_cast<uint32_t>(pid) && still_waiting(peer) && still_alive(process);
  }
};

// The peer's process as a pidfd: the socket's own where the system gives it, else opened from the
// peer's process id while the connection is open; -1 when neither can be had.
int peer_process(int peer, pid_t pid) {
  int process = -1;
  socklen_t size = sizeof process;
  if (getsockopt(peer, SOL_SOCKET, SO_PEERPIDFD, &process, &size) == 0 && process >= 0) return process;
  process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return process >= 0 && still_waiting(peer) ? process : (process >= 0 && close(process), -1);
}

// Makes the directory when it is missing (0700) and checks that it is this user's alone.
bool private_directory(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return error = path + ": " + std::strerror(errno), false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return error = path + ": " + std::strerror(errno), false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return error = path + ": not a directory of this user's alone (owner and mode 0700)", false;
  return true;
}

// $XDG_RUNTIME_DIR/paramlab/windows, else /tmp/paramlab-UID/windows, as the programs look for it.
bool windows_directory(std::string& dir, std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string level = runtime && runtime[0] == '/' ? std::string(runtime) + "/paramlab"
                                                   : "/tmp/paramlab-" + std::to_string(geteuid());
  dir = level + "/windows";
  return private_directory(level, error) && private_directory(dir, error);
}

std::string socket_path;

void remove_socket(int) {
  unlink(socket_path.c_str());
  _exit(0);
}

using Clock = std::chrono::steady_clock;

// A sender writes its request as soon as it has connected: a peer that has not within this time is
// dropped, so that it holds nobody up. The connections open at once are bounded: past the table's
// end the one waiting longest makes room.
constexpr auto request_time = std::chrono::milliseconds(500);
constexpr size_t most_connections = 32;

struct Connection {
  int fd;
  ucred credentials;
  Clock::time_point since;
  bool heard;  // its request came and was left unanswered (--take mute): kept till the sender leaves
};

void note(std::FILE* out, const listener::Request& r, const char* what) {
  std::fprintf(out, "message 0x%04X wParam %u lParam %u -> %s\n", r.message, r.wparam, r.lparam, what);
  std::fflush(out);
}

// Takes the request on `c` and answers it; false when the listener is to end.
bool serve(Connection& c, const listener::Options& options, listener::Session& session, ProcessMemory& memory,
           std::FILE* out) {
  unsigned char bytes[listener::request_size + 1];
  ssize_t got = recv(c.fd, bytes, sizeof bytes, MSG_DONTWAIT | MSG_TRUNC);
  listener::Request r;
  if (got < 0 || !listener::parse_request(bytes, static_cast<size_t>(got), r)) {
    if (got >= 0) {
      std::fprintf(out, "dropped: a request of %zd bytes\n", got);
      std::fflush(out);
    }
    return true;
  }
  // Only the process that connected may be acted on. One the credentials name with process id 0
  // is not visible here (another process namespace); one naming another process than itself in
  // the request may be speaking for a bystander.
  if (c.credentials.pid <= 0) return note(out, r, "refused: the sender's process is not visible here"), true;
  if (r.pid != static_cast<uint32_t>(c.credentials.pid))
    return note(out, r, "refused: the request names another process than its sender"), true;
  // A query whose sender has given up (this listener was stopped, or slow) is dropped unanswered;
  // a mute listener's connection stays open and unanswered.
  if (!still_waiting(c.fd)) return note(out, r, "dropped: the sender no longer waits"), true;
  if (options.take == listener::Take::mute) {
    note(out, r, "no answer");
    c.heard = true;
    return true;
  }
  memory.peer = c.fd;
  memory.pid = c.credentials.pid;
  memory.process = peer_process(c.fd, c.credentials.pid);
  bool done = false;
  int32_t result = session.answer(r.message, r.wparam, r.lparam, r.pid, done);
  if (memory.process >= 0) close(memory.process);
  memory = ProcessMemory{};
  unsigned char answer[4];
  for (int i = 0; i < 4; ++i) answer[i] = static_cast<unsigned char>(static_cast<uint32_t>(result) >> (8 * i));
  send(c.fd, answer, sizeof answer, MSG_NOSIGNAL | MSG_DONTWAIT);
  return !done;
}

}  // namespace

int main(int argc, char** argv) {
  listener::Options options;
  int exit_code = 0;
  if (!listener::take_command_line(argc, argv, options, exit_code)) return exit_code;
  std::string error, dir;
  if (!windows_directory(dir, error)) {
    std::fprintf(stderr, "console-listener: %s\n", error.c_str());
    return 1;
  }
  std::FILE* out = listener::open_notes(options);
  if (!out) return 1;
  uint32_t handle = options.handle ? options.handle : static_cast<uint32_t>(getpid());
  socket_path = dir + "/" + std::to_string(handle);
  int server = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) {
    std::fprintf(stderr, "console-listener: %s: name too long for a socket\n", socket_path.c_str());
    return 1;
  }
  std::strcpy(address.sun_path, socket_path.c_str());
  unlink(socket_path.c_str());
  if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(server, 8) != 0) {
    std::fprintf(stderr, "console-listener: %s: %s\n", socket_path.c_str(), std::strerror(errno));
    return 1;
  }
  std::signal(SIGINT, remove_socket);
  std::signal(SIGTERM, remove_socket);
  std::signal(SIGPIPE, SIG_IGN);
  std::fprintf(out, "listening %u\n", handle);
  std::fflush(out);

  ProcessMemory memory;
  listener::Session session(options, handle, out, memory);
  // One poll over the socket and every connection, each connection with its own deadline: a peer
  // that sends nothing, or too much, delays no other.
  std::vector<Connection> connections;
  std::vector<pollfd> ready;
  for (bool running = true; running;) {
    ready.assign(1, pollfd{server, POLLIN, 0});
    Clock::time_point now = Clock::now(), next = Clock::time_point::max();
    for (const Connection& c : connections) {
      ready.push_back({c.fd, static_cast<short>(POLLIN | POLLRDHUP), 0});
      if (!c.heard) next = std::min(next, c.since + request_time);
    }
    int timeout = next == Clock::time_point::max()
                      ? -1
                      : static_cast<int>(std::max<int64_t>(
                            0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
    int n = poll(ready.data(), ready.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    now = Clock::now();
    // Connections first, in the order they came; the table is rebuilt without those finished.
    std::vector<Connection> kept;
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = connections[i];
      const short events = n > 0 ? ready[i + 1].revents : 0;
      bool finished = false;
      if (c.heard) {
        finished = events & (POLLIN | POLLHUP | POLLRDHUP | POLLERR);
      } else if (events & POLLIN) {
        running = running && serve(c, options, session, memory, out);
        finished = !c.heard;
      } else if (events & (POLLHUP | POLLRDHUP | POLLERR)) {
        finished = true;
      } else if (now >= c.since + request_time) {
        std::fprintf(out, "dropped: a peer that sent nothing in %lld ms\n",
                     static_cast<long long>(std::chrono::milliseconds(request_time).count()));
        std::fflush(out);
        finished = true;
      }
      if (finished) close(c.fd);
      else kept.push_back(c);
    }
    connections.swap(kept);
    if (!running || n <= 0 || !(ready[0].revents & POLLIN)) continue;
    int peer = accept4(server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (peer < 0) continue;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != geteuid()) {
      close(peer);
      continue;
    }
    if (connections.size() == most_connections) {
      close(connections.front().fd);
      connections.erase(connections.begin());
    }
    connections.push_back({peer, credentials, now, false});
  }
  for (const Connection& c : connections) close(c.fd);
  unlink(socket_path.c_str());
  return 0;
}
