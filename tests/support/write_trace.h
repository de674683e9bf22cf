// Tracing a program's write(2) calls with strace and reading them back as {fd, bytes} records.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paramlab::test {

struct WriteCall {
  pid_t tid = 0;  // thread that made the call
  int fd = -1;
  std::string bytes;           // exactly the buffer passed to write()
  std::optional<long> result;  // return value (-1 on failure); none when the call never returned
  std::string error;           // errno name on failure ("ENOSPC"), else empty
};

// The strace command line that runs `argv` and logs its writes (and the execve and
// clone calls that tell which threads are the program's) to `log_path`.
std::vector<std::string> strace_argv(const std::string& log_path, const std::vector<std::string>& argv);

// The write() calls of the traced program in log order: those of the process strace
// started (from its first successful execve on) and of the threads it cloned; writes of
// child processes are left out.
std::vector<WriteCall> parse_write_trace(std::string_view log);

// Reads and parses a log file; fails when it cannot be read.
std::vector<WriteCall> read_write_trace(const std::string& log_path);

// The calls on one descriptor.
std::vector<WriteCall> writes_to(const std::vector<WriteCall>& calls, int fd);

}  // namespace paramlab::test
