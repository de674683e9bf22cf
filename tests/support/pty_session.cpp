// PtySession: openpty + fork into a new session, keystrokes in, output collected, reads detected via /proc.
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "deadline.h"
#include "failure.h"
#include "proc_state.h"
#include "screen_text.h"
#include "wine.h"

namespace paramlab::test {
namespace {

// Runs a command on the slave side of a new pseudo-terminal and drives it from the master. The
// constructor forks the child; from then on pump() does all reading of the master into output_,
// and the waiting calls loop over it under a deadline taken from command_.timeout. finished()
// joins the child's end with the state of the terminal, while returned_ marks how much of output_
// callers were already given. type() notes context-switch counts that wait_reading_stdin()
// compares later, to tell a new read from an old one.
constexpr unsigned short kColumns = 80;

// Would these bytes end a read() blocked on a terminal in this mode?
bool wakes_reader(std::string_view bytes, const termios& t) {
  if (!(t.c_lflag & ICANON)) return !bytes.empty();
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // A slot holding _POSIX_VDISABLE is switched off; without this test a typed byte of that value
    // would match it.
    const auto is = [&](int index) { return t.c_cc[index] != _POSIX_VDISABLE && c == t.c_cc[index]; };
    // Canonical mode hands input over only at a line end: "abc" gives false, "abc\r" gives true
    // while ICRNL is set and IGNCR is not. Signal characters count because the signal can
    // interrupt the read.
    if (c == '\n' || (c == '\r' && (t.c_iflag & ICRNL) && !(t.c_iflag & IGNCR)) || is(VEOF) || is(VEOL) || is(VEOL2) ||
        ((t.c_lflag & ISIG) && (is(VINTR) || is(VQUIT))))
      return true;
  }
  return false;
}

}  // namespace

PtySession::PtySession(Command command, PtyOptions options) : command_(std::move(command)), options_(options) {
  if (options_.trace_writes && command_.wine)
    fail("trace_writes traces Linux programs; under Wine the terminal is written by Wine's console");
  Command run = command_;
  if (options_.trace_writes) {
    std::string name = (std::filesystem::temp_directory_path() / "paramlab-writes-XXXXXX").string();
    // mkstemp fills in the X's in place and creates the file; only the path is kept, for strace to
    // write to and the destructor to unlink.
    const int fd = mkstemp(name.data());
    if (fd < 0) fail_errno("mkstemp " + name);
    close(fd);
    trace_path_ = name;
    const ExecPlan program(run);  // fails here, clearly, when the program is missing
    run.argv = strace_argv(trace_path_, program.args());
  }
  const ExecPlan plan(run);
  describe_ = plan.describe();

  int slave = -1;
  winsize size{};
  size.ws_row = options_.rows;
  size.ws_col = kColumns;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) fail_errno("openpty");
  master_ = above_stdio(master_);
  slave = above_stdio(slave);
  // The child's standard handles are dup2 copies, which do not carry this flag. A slave descriptor
  // leaking into some other program would hold back the EIO that pump() takes as the end.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios t{};
  tcgetattr(slave, &t);
  t.c_iflag |= ICRNL | IUTF8;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE | ISIG | IEXTEN;
  t.c_cc[VSUSP] = _POSIX_VDISABLE;
  tcsetattr(slave, TCSANOW, &t);
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) fail_errno("ptsname_r");
  slave_path_ = name;

  const auto report = exec_report_pipe();
  pid_ = fork();
  if (pid_ < 0) fail_errno("fork");
  if (pid_ == 0) {
    // login_tty starts a new session, makes the slave its controlling terminal and copies it to
    // descriptors 0 to 2. So pid_ is also the session and process group id the destructor uses.
    if (login_tty(slave) != 0) {
      const int e = errno;
      [[maybe_unused]] ssize_t n = write(report.second, &e, sizeof e);
      _exit(127);
    }
    plan.exec_in_child(report.second);
  }
  // While this process kept its own slave descriptor, the master would never report EIO.
  close(slave);
  try {
    await_exec(report, plan);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the child is collected here instead of
    // staying a zombie.
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
    throw;
  }
  // pump() reads until EAGAIN, so a blocking master would hang it, and type() would hang on a full
  // input queue.
  fcntl(master_, F_SETFL, O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!reaped_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  // Reaches processes that left the leader's group but not its session, and those that outlived a
  // leader already reaped.
  for (const pid_t p : session_members(pid_)) kill(p, SIGKILL);
  if (master_ >= 0) close(master_);
  if (!trace_path_.empty()) unlink(trace_path_.c_str());
  if (command_.wine) pass_on_heap_reports(output_);
}

bool PtySession::pump(int timeout_ms) {
  if (eof_) {
    // At the end there is nothing to wait for; sleeping keeps the callers' loops from spinning.
    if (timeout_ms > 0) poll(nullptr, 0, timeout_ms);
    return false;
  }
  pollfd p{master_, POLLIN, 0};
  if (timeout_ms > 0) poll(&p, 1, timeout_ms);
  char buf[65536];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return true;
    } else {
      eof_ = true;  // EIO: every slave descriptor is closed
      return false;
    }
  }
}

void PtySession::reap() {
  if (reaped_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = decode_wait_status(status);
  }
}

bool PtySession::finished() {
  reap();
  if (!reaped_) return false;
  if (eof_) return true;
  // Another process of the run may still write, so the end is put off although the leader is gone.
  if (!run_members(pid_).empty()) return false;
  // Only processes that are no part of the run (daemons it left behind, Wine's desktop) still
  // hold the slave;
  // a non-blocking read empties what the session wrote before it ended.
  pump(0);
  return true;
}

std::string PtySession::take_new() {
  std::string fresh = output_.substr(returned_);
  returned_ = output_.size();
  return fresh;
}

std::map<pid_t, unsigned long> PtySession::switch_counts() const {
  std::map<pid_t, unsigned long> counts;
  for (const pid_t p : session_members(pid_))
    for (const auto& t : task_states(p)) counts[t.tid] = t.voluntary_switches;
  return counts;
}

void PtySession::fail_here(const std::string& what) const {
  std::string message = "`" + describe_ + "` on " + slave_path_ + ": " + what +
                        "\n  output so far: " + printable(output_);
  if (command_.wine) message += "\n  screen:\n" + screen();
  if (!reaped_) {
    std::string holders;
    for (const pid_t p : holders_of(slave_path_)) holders += " " + std::to_string(p);
    message += "\n  processes holding the terminal:" + holders;
  }
  fail(message);
}

void PtySession::type(std::string_view bytes) {
  const Deadline deadline(command_.timeout);
  termios t{};
  while (command_.wine && !console_ready_) {
    // On Linux the master reports the slave's settings, so a cleared ICANON shows what the
    // program's side did.
    if (tcgetattr(master_, &t) == 0 && !(t.c_lflag & ICANON)) console_ready_ = true;
    else if (finished()) fail_here("ended before Wine's console took over the terminal");
    else if (deadline.passed()) fail_here("Wine's console did not take over the terminal");
    else pump(deadline.poll_ms(5));
  }
  if (tcgetattr(master_, &t) != 0) fail_errno("tcgetattr");
  if (wakes_reader(bytes, t)) {
    switches_at_type_ = switch_counts();  // before the bytes can wake anyone
    wake_pending_ = true;
  }
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (deadline.passed()) fail_here("the terminal took no more typed input");
      pump(deadline.poll_ms(5));  // the program may be waiting for us to read its output
    } else {
      fail_here("typing " + printable(bytes) + " failed: " + std::strerror(errno));
    }
  }
}

std::string PtySession::wait_reading_stdin() {
  if (command_.wine)
    fail_here(
        "wait_reading_stdin cannot tell under Wine (its console reads the terminal all the time); "
        "use wait_for_text");
  const Deadline deadline(command_.timeout);
  const bool tracing = options_.trace_writes;
  for (;;) {
    pump(0);
    for (const pid_t p : session_members(pid_)) {
      if (tracing && p == pid_) continue;  // strace itself
      for (const auto& t : task_states(p)) {
        if (t.state != 'S' || !blocked_reading(t)) continue;
        // The first argument of the blocked read is its descriptor; a read from a pipe or another
        // file does not count.
        if (fd_target(p, static_cast<int>(t.arg0)) != slave_path_) continue;
        if (wake_pending_) {
          const auto before = switches_at_type_.find(t.tid);
          // With 7 switches noted at typing, 7 now means the thread never left its old read, and 8
          // that it woke and blocked again. A thread missing from the map started later and counts
          // at once.
          if (before != switches_at_type_.end() && t.voluntary_switches <= before->second)
            continue;  // still the read it was in when the line was typed
        }
        // Output written between the first pump and this read is collected too, so the returned
        // text reaches up to the prompt.
        pump(0);
        wake_pending_ = false;
        return take_new();
      }
    }
    reap();
    if (reaped_)
      fail_here("ended (exit code " + std::to_string(status_.code) + ") while waiting for it to read the terminal");
    if (deadline.passed())
      fail_here("no process read the terminal within " + std::to_string(deadline.limit_ms()) + " ms");
    pump(deadline.poll_ms(2));
  }
}

std::string PtySession::wait_for_text(std::string_view text) {
  const Deadline deadline(command_.timeout);
  for (;;) {
    pump(0);
    // finished() may itself read the last bytes, so it comes before the screen is built; its
    // result is judged only after the search, which lets text shown just before the exit still
    // match.
    const bool done = finished();
    std::string shown = screen();
    if (shown.find(text) != std::string::npos) {
      // Everything received counts as handed out, including bytes after the match.
      returned_ = output_.size();
      return shown;
    }
    if (done) fail_here("ended without showing " + printable(text));
    if (deadline.passed())
      fail_here("did not show " + printable(text) + " within " + std::to_string(deadline.limit_ms()) + " ms");
    pump(deadline.poll_ms(20));
  }
}

std::string PtySession::read_all_until_exit() {
  wait_exit();
  return take_new();
}

ExitStatus PtySession::wait_exit() {
  const Deadline deadline(command_.timeout);
  while (!finished()) {
    if (deadline.passed()) fail_here("did not end within " + std::to_string(deadline.limit_ms()) + " ms");
    // After EOF pump() can only sleep, so a short step notices the exit sooner; before it,
    // arriving output cuts the 20 ms short.
    pump(deadline.poll_ms(eof_ ? 2 : 20));
  }
  return status_;
}

std::vector<WriteCall> PtySession::writes() {
  if (!options_.trace_writes) fail_here("writes() needs PtyOptions{.trace_writes = true}");
  // The session leader is strace itself, so its end means the log is complete.
  wait_exit();
  return read_write_trace(trace_path_);
}

std::string PtySession::screen() const { return screen_text(output_, kColumns, options_.rows); }

}  // namespace paramlab::test
