// Exec plans: environment merge, PATH look-up, the child's exec and its report to the parent.
#include "command.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "failure.h"
#include "wine.h"

// Prepares a child's launch in the parent, so that after fork the child has only system calls left
// to make. The ExecPlan constructor merges the environment, puts `wine` or the emulator in front
// of argv, resolves the program and then takes raw pointers for execve. The child runs
// exec_in_child with the write end of exec_report_pipe, and the parent calls await_exec: end of
// file means the exec succeeded, an int is the child's errno.
extern char** environ;

namespace paramlab::test {
namespace {

std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Old entries of a name are erased before the new one is appended, so no duplicate survives and a
// later change wins over an earlier one.
void apply(std::vector<std::string>& envs, const EnvVars& changes) {
  for (const auto& [name, value] : changes) {
    std::erase_if(envs, [&](const std::string& e) { return env_name(e) == name; });
    if (value) envs.push_back(name + "=" + *value);
  }
}

std::string lookup(const std::string& name, const std::vector<std::string>& envs) {
  if (name.find('/') != std::string::npos) return name;
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (const auto& e : envs)
    if (env_name(e) == "PATH") path = e.substr(5);
  std::size_t start = 0;
  // The test is <= so that a trailing colon still yields its empty entry, which means the current
  // directory: "/bin:" tries /bin, then ".".
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string dir = end == start ? "." : path.substr(start, end - start);
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  fail("program not found on PATH: " + name);
}

}  // namespace

ExitStatus decode_wait_status(int status) {
  ExitStatus s;
  if (WIFSIGNALED(status)) {
    s.signaled = true;
    s.signal = WTERMSIG(status);
    s.code = 128 + s.signal;
  } else {
    s.code = WEXITSTATUS(status);
  }
  return s;
}

ExecPlan::ExecPlan(const Command& command) : args_(command.argv), cwd_(command.cwd) {
  if (args_.empty()) fail("empty argv");
  for (char** e = environ; *e; ++e) envs_.emplace_back(*e);
  if (command.wine) {
    if (args_[0].find('/') != std::string::npos && access(args_[0].c_str(), R_OK) != 0)
      fail("no such program for Wine: " + args_[0]);
    command.wine->ensure_server();
    args_.insert(args_.begin(), "wine");
    apply(envs_, command.wine->env());
  }
  if (!command.emulator.empty()) {
    if (access(args_[0].c_str(), R_OK) != 0) fail("no such program for " + command.emulator[0] + ": " + args_[0]);
    args_.insert(args_.begin(), command.emulator.begin(), command.emulator.end());
  }
  // Comes after Wine's variables so that the command's own win, and before the look-up so that a
  // PATH set by the command is the one searched.
  apply(envs_, command.env);
  path_ = lookup(args_[0], envs_);
  // The pointers refer into args_ and envs_, which must not change from here on; copying a plan is
  // deleted for the same reason.
  for (auto& a : args_) argv_.push_back(a.data());
  argv_.push_back(nullptr);
  for (auto& e : envs_) envp_.push_back(e.data());
  envp_.push_back(nullptr);
}

std::string ExecPlan::describe() const {
  std::string s;
  for (const auto& a : args_) s += (s.empty() ? "" : " ") + a;
  return s;
}

void ExecPlan::exec_in_child(int report_fd) const noexcept {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // Ignored signals and the signal mask survive exec, so both are reset. The calls for SIGKILL and
  // SIGSTOP fail, which is harmless.
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Marks the descriptors instead of closing them, because report_fd must stay writable until the
  // exec succeeds.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = 3; fd < 4096; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (cwd_.empty() || chdir(cwd_.c_str()) == 0) execve(path_.c_str(), argv_.data(), envp_.data());
  const int e = errno;
  [[maybe_unused]] ssize_t n = write(report_fd, &e, sizeof e);
  _exit(127);
}

int above_stdio(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // Kept across close, which may overwrite the errno that fail_errno reports.
  const int e = errno;
  close(fd);
  errno = e;
  if (moved < 0) fail_errno("fcntl(F_DUPFD_CLOEXEC)");
  return moved;
}

std::pair<int, int> exec_report_pipe() {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) fail_errno("pipe2");
  const int r = above_stdio(p[0]);
  return {r, above_stdio(p[1])};
}

void await_exec(std::pair<int, int> report, const ExecPlan& plan) {
  // While the parent held its own write end open, the read below would never see end of file.
  close(report.second);
  int err = 0;
  ssize_t n;
  do n = read(report.first, &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(report.first);
  if (n == static_cast<ssize_t>(sizeof err)) fail("cannot start `" + plan.describe() + "`: " + std::strerror(err));
}

}  // namespace paramlab::test
