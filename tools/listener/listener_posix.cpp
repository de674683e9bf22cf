// The listener on Linux: a socket in the user's window directory, and the program's memory through process_vm_*.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listener.h"

namespace {

// True while the sender on peer still waits for its answer: it has neither closed the connection
// nor shut it down. A sender that gave up may have ended, and its process id may be another's now.
bool still_waiting(int peer) {
  pollfd state{peer, POLLRDHUP, 0};
  return poll(&state, 1, 0) == 0;
}

// The memory of the sender on `peer`, reached only while it still waits for the answer.
class ProcessMemory : public listener::Memory {
 public:
  int peer = -1;
  bool write(uint32_t pid, uint32_t address, const void* data, size_t size) override {
    if (!still_waiting(peer)) return false;
    iovec local{const_cast<void*>(data), size}, remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    return process_vm_writev(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
  }
  bool read(uint32_t pid, uint32_t address, void* data, size_t size) override {
    if (!still_waiting(peer)) return false;
    iovec local{data, size}, remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    return process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
  }
};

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

uint32_t word(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

int main(int argc, char** argv) {
  listener::Options options;
  std::string error, dir;
  if (!listener::parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "console-listener: %s\n%s", error.c_str(), listener::usage);
    return 2;
  }
  if (options.action == listener::Action::help) {
    std::fputs(listener::help, stdout);
    return 0;
  }
  if (options.action == listener::Action::version) {
    std::printf("console-listener (paramlab) %s\n", PARAMLAB_VERSION);
    return 0;
  }
  if (!windows_directory(dir, error)) {
    std::fprintf(stderr, "console-listener: %s\n", error.c_str());
    return 1;
  }
  std::FILE* out = options.out.empty() ? stdout : std::fopen(options.out.c_str(), "a");
  if (!out) {
    std::fprintf(stderr, "console-listener: %s: %s\n", options.out.c_str(), std::strerror(errno));
    return 1;
  }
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
  for (;;) {
    int peer = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ucred credentials{};
    socklen_t size = sizeof credentials;
    unsigned char request[24];
    bool own = getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == geteuid();
    if (!own || recv(peer, request, sizeof request, 0) != static_cast<ssize_t>(sizeof request)) {
      close(peer);
      continue;
    }
    // A query whose sender has given up (this listener was stopped, or slow) is dropped unanswered;
    // a mute listener's connection stays open and unanswered.
    bool stale = !still_waiting(peer);
    if (stale || options.take == listener::Take::mute) {
      std::fprintf(out, "message 0x%04X wParam %u lParam %u -> %s\n", word(request), word(request + 4),
                   word(request + 8), stale ? "dropped: the sender no longer waits" : "no answer");
      std::fflush(out);
      if (stale) close(peer);
      continue;
    }
    memory.peer = peer;
    bool done = false;
    int32_t result = session.answer(word(request), word(request + 4), word(request + 8),
                                    static_cast<uint32_t>(credentials.pid), done);
    unsigned char answer[4];
    for (int i = 0; i < 4; ++i) answer[i] = static_cast<unsigned char>(static_cast<uint32_t>(result) >> (8 * i));
    send(peer, answer, sizeof answer, MSG_NOSIGNAL);
    close(peer);
    if (done) break;
  }
  unlink(socket_path.c_str());
  return 0;
}
