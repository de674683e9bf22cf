// Reading processes through /proc: session members, a thread's state, its system call and its descriptors.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace paramlab::test {

struct TaskState {
  pid_t pid = 0;                         // process (thread group)
  pid_t tid = 0;                         // thread
  char state = '?';                      // /proc stat state: 'S' sleeping, 'R', 't', 'Z', ...
  long syscall = -1;                     // system call it is blocked in; -1 when not in one or running
  unsigned long arg0 = 0;                // its first argument (the descriptor, for read)
  unsigned long voluntary_switches = 0;  // grows every time the thread blocks
  bool numbered_as_i386 = false;         // a 32-bit x86 program: its system calls have i386's numbers
};

// Whether the thread is blocked in read or readv, by the numbers of its own program's system calls.
bool blocked_reading(const TaskState& t);

// Live (not zombie) processes whose session id is `sid`.
std::vector<pid_t> session_members(pid_t sid);

// The session's members that belong to the run: all but Wine's own system processes (its services
// and its desktop, C:\windows\system32\...). A program's exit may start them in its session,
// holding its standard handles, and they live on as long as any program of the prefix does.
std::vector<pid_t> run_members(pid_t sid);

// The threads of a process, with state, system call and switch count read in one pass.
// A thread whose switch count moved while it was read is left out (it was not blocked).
std::vector<TaskState> task_states(pid_t pid);

// What descriptor `fd` of `pid` refers to ("/dev/pts/3", "pipe:[...]"); empty when unknown.
std::string fd_target(pid_t pid, int fd);

// Processes with a descriptor open on `path` (for time-out messages).
std::vector<pid_t> holders_of(const std::string& path);

}  // namespace paramlab::test
