// run_redirected: fork into a new session, wire the standard handles, pump the pipes, reap.
#include "process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "deadline.h"
#include "failure.h"
#include "proc_state.h"
#include "wine.h"

namespace paramlab::test {
namespace {

// A run prepares the three standard handles, forks a child that leads its own session, confirms
// the exec, and then loops in a single thread that feeds input, collects output and checks for the
// child's end. Descriptors are owned by small guards, so they are closed on each way out,
// exceptions included. The loop ends when the child is reaped and the pipes are closed, or when no
// process of the run is left; passing the deadline kills the session and throws.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

int open_or_fail(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) fail_errno("open " + path);
  // Staying above 2 keeps a later dup2 onto a standard handle from overwriting a source still to
  // be used. It also rules out a dup2 onto itself, which would leave close-on-exec set.
  return above_stdio(fd);
}

// The descriptor the child gets for one standard handle, and our end of its pipe.
struct Wiring {
  Fd child;  // dup2'ed onto 0, 1 or 2; -1 with `closed` means the handle stays closed
  Fd ours;
  bool closed = false;
};

void make_pipe(Wiring& w, bool child_reads) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) fail_errno("pipe2");
  const int r = above_stdio(p[0]);
  const int wr = above_stdio(p[1]);
  w.child.fd = child_reads ? r : wr;
  w.ours.fd = child_reads ? wr : r;
  // Only our end becomes non-blocking; the child still sees an ordinary blocking pipe.
  fcntl(w.ours.fd, F_SETFL, O_NONBLOCK);
}

void wire_input(Wiring& w, const InputFrom& in) {
  switch (in.kind) {
    case InputFrom::Kind::bytes: make_pipe(w, true); break;
    case InputFrom::Kind::file: w.child.fd = open_or_fail(in.data, O_RDONLY); break;
    case InputFrom::Kind::dev_null: w.child.fd = open_or_fail("/dev/null", O_RDONLY); break;
    case InputFrom::Kind::closed: w.closed = true; break;
  }
}

void wire_output(Wiring& w, const OutputTo& out) {
  switch (out.kind) {
    case OutputTo::Kind::pipe: make_pipe(w, false); break;
    case OutputTo::Kind::file: w.child.fd = open_or_fail(out.path, O_WRONLY | O_CREAT | O_TRUNC); break;
    case OutputTo::Kind::dev_null: w.child.fd = open_or_fail("/dev/null", O_WRONLY); break;
    case OutputTo::Kind::dev_full: w.child.fd = open_or_fail("/dev/full", O_WRONLY); break;
    case OutputTo::Kind::closed: w.closed = true; break;
  }
}

// write(2) that turns a reader that went away into EPIPE without a SIGPIPE for us.
ssize_t write_quietly(int fd, const char* p, std::size_t n) {
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  const ssize_t r = write(fd, p, n);
  const int e = errno;
  if (r < 0 && e == EPIPE) {
    // The failed write left a SIGPIPE pending on this thread. It must be consumed before the old
    // mask returns, or it would be delivered then.
    const timespec zero{};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = e;
  return r;
}

// Reads what is there; false at end of file.
bool drain(int fd, std::string& into) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nothing to read for now means the pipe is still open; end of file and any other error return
    // false, and the caller closes it.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

RunResult run_redirected(const Command& command, const InputFrom& in, const OutputTo& out, const OutputTo& err) {
  const ExecPlan plan(command);
  Wiring w[3];
  wire_input(w[0], in);
  wire_output(w[1], out);
  wire_output(w[2], err);
  const auto report = exec_report_pipe();

  const pid_t pid = fork();
  if (pid < 0) fail_errno("fork");
  if (pid == 0) {
    // Makes the child's pid its session and process group id as well, which the member search and
    // the group kill below rely on.
    setsid();
    for (int k = 0; k < 3; ++k) {
      if (w[k].closed) close(k);
      else if (dup2(w[k].child.fd, k) < 0) _exit(127);
    }
    plan.exec_in_child(report.second);
  }
  // The parent must drop its copies of the child's ends; while it held a write end, the output
  // pipes would never reach end of file.
  for (auto& wiring : w) wiring.child.reset();
  try {
    await_exec(report, plan);
  } catch (...) {
    waitpid(pid, nullptr, 0);
    throw;
  }

  RunResult result;
  const std::string& feed = in.data;
  std::size_t fed = 0;
  // With no input to send, closing at once gives the child its end of file.
  if (w[0].ours.fd >= 0 && feed.empty()) w[0].ours.reset();
  std::string* sinks[3] = {nullptr, &result.out, &result.err};
  bool exited = false;
  int status = 0;
  const Deadline deadline(command.timeout);
  for (;;) {
    if (!exited) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      exited = r == pid;
    }
    const bool pipes_open = w[0].ours.fd >= 0 || w[1].ours.fd >= 0 || w[2].ours.fd >= 0;
    if (exited && !pipes_open) break;
    if (exited && run_members(pid).empty()) {
      // Whatever still holds our pipes is no part of the run (a daemon it left behind, or
      // Wine's desktop its exit started); everything the program wrote is already in them.
      for (int k = 1; k < 3; ++k)
        if (w[k].ours.fd >= 0) drain(w[k].ours.fd, *sinks[k]);
      break;
    }
    if (deadline.passed()) {
      kill(-pid, SIGKILL);
      // The group kill misses processes that moved to another group, such as a shell's background
      // jobs, so the rest of the session is killed one by one.
      for (const pid_t p : session_members(pid)) kill(p, SIGKILL);
      if (!exited) waitpid(pid, &status, 0);
      fail("`" + plan.describe() + "` did not end within " + std::to_string(deadline.limit_ms()) +
           " ms (killed); stdout so far " + printable(result.out) + ", stderr " + printable(result.err));
    }
    pollfd fds[3];
    nfds_t n = 0;
    int which[3];
    if (w[0].ours.fd >= 0) fds[n] = {w[0].ours.fd, POLLOUT, 0}, which[n++] = 0;
    for (int k = 1; k < 3; ++k)
      if (w[k].ours.fd >= 0) fds[n] = {w[k].ours.fd, POLLIN, 0}, which[n++] = k;
    // The child's exit does not wake poll, so the short cap brings the loop back to waitpid and
    // the member check. With no pipe open this is a plain sleep.
    poll(fds, n, deadline.poll_ms(exited ? 5 : 20));
    for (nfds_t i = 0; i < n; ++i) {
      const int k = which[i];
      if (k == 0 && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t wrote = write_quietly(w[0].ours.fd, feed.data() + fed, feed.size() - fed);
        if (wrote > 0) fed += static_cast<std::size_t>(wrote);
        // A partial write only advances fed, so large input goes out in pieces. Closing after the
        // last byte signals end of file, and a child that stopped reading (EPIPE) just ends the
        // feeding without failing the run.
        if (fed == feed.size() || (wrote < 0 && errno != EAGAIN && errno != EINTR)) w[0].ours.reset();
      } else if (k > 0 && fds[i].revents) {
        // A hang-up also arrives here, and draining first saves the bytes still in the pipe.
        if (!drain(w[k].ours.fd, *sinks[k])) w[k].ours.reset();
      }
    }
  }
  result.status = decode_wait_status(status);
  result.exit_code = result.status.code;
  if (command.wine) pass_on_heap_reports(result.err);
  return result;
}

}  // namespace paramlab::test
