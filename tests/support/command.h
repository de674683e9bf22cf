// What a harness run starts (argv, environment, directory, Wine or an emulator, time-out) and how the child execs it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace paramlab::test {

class WinePrefix;

// Changes to the inherited environment: a value sets the variable, std::nullopt removes it.
using EnvVars = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct Command {
  std::vector<std::string> argv{};            // argv[0] is looked up on PATH when it has no '/'
  EnvVars env{};                              // applied over the test process's environment
  std::string cwd{};                          // empty: the test process's directory
  const WinePrefix* wine = nullptr;           // set: run argv[0] (a .exe) with `wine` in this prefix
  std::vector<std::string> emulator{};        // set: run argv[0] under this emulator (program, options)
  std::chrono::milliseconds timeout{30'000};  // safety net of every wait on this run
};

struct ExitStatus {
  int code = -1;  // exit status, or 128 + signal number
  bool signaled = false;
  int signal = 0;
};

ExitStatus decode_wait_status(int status);

// argv and environment of a child, laid out before fork so that the child only execs.
class ExecPlan {
 public:
  // Applies the Wine prefix (starting its server when needed) and resolves the program on PATH.
  explicit ExecPlan(const Command& command);
  ExecPlan(const ExecPlan&) = delete;
  ExecPlan& operator=(const ExecPlan&) = delete;

  // In the forked child: default signal handling, empty signal mask, every descriptor
  // from 3 up closed at exec, cwd, exec. On failure writes errno to report_fd, _exit(127).
  [[noreturn]] void exec_in_child(int report_fd) const noexcept;

  const std::vector<std::string>& args() const { return args_; }
  std::string describe() const;  // the argv, for messages

 private:
  std::vector<std::string> args_;
  std::vector<std::string> envs_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
  std::string path_;
  std::string cwd_;
};

// A close-on-exec pipe for the child's exec report: {read end, write end}, both >= 3.
std::pair<int, int> exec_report_pipe();

// In the parent, after fork: closes the write end and waits for the exec; throws when it failed.
void await_exec(std::pair<int, int> report, const ExecPlan& plan);

// Moves a descriptor to 3 or above (close-on-exec), so that it never collides with 0..2.
int above_stdio(int fd);

}  // namespace paramlab::test
