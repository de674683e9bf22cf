// /proc readers for the harness: stat, syscall and status of threads, and descriptor targets.
#include "proc_state.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace paramlab::test {
namespace {

// Every query reads /proc afresh and keeps nothing between calls: numeric directory names list
// processes, threads and descriptors, and small text files give their state. Session membership is
// the base that the run's members are filtered from, and thread snapshots are taken first and then
// judged without another look at /proc. Processes can end between the listing and the reading, so
// an unreadable entry gives no value or an empty result instead of an error.
std::optional<std::string> slurp(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Serves process, thread and descriptor directories alike. The whole name must be a number, which
// drops "." and "self"; a directory that cannot be opened gives an empty list.
std::vector<pid_t> numeric_entries(const std::string& dir) {
  std::vector<pid_t> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      char* end = nullptr;
      const long n = std::strtol(e->d_name, &end, 10);
      if (end != e->d_name && *end == '\0') out.push_back(static_cast<pid_t>(n));
    }
    closedir(d);
  }
  return out;
}

// State letter and session id from a stat line; the command name may hold blanks and ')'.
bool parse_stat(const std::string& stat, char& state, long& session) {
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  long ppid = 0, pgrp = 0;
  return static_cast<bool>(rest >> state >> ppid >> pgrp >> session);
}

std::optional<unsigned long> voluntary_switches(const std::string& task_dir) {
  const auto status = slurp(task_dir + "/status");
  if (!status) return std::nullopt;
  const std::string key = "voluntary_ctxt_switches:";
  // The leading newline is needed because the nonvoluntary_ctxt_switches line contains the same
  // key; the + 1 below steps over it.
  const auto at = status->find("\n" + key);
  if (at == std::string::npos) return std::nullopt;
  return std::strtoul(status->c_str() + at + 1 + key.size(), nullptr, 10);
}

}  // namespace

std::vector<pid_t> session_members(pid_t sid) {
  std::vector<pid_t> out;
  for (const pid_t pid : numeric_entries("/proc")) {
    const auto stat = slurp("/proc/" + std::to_string(pid) + "/stat");
    char state = '?';
    long session = 0;
    // A zombie stays listed until its parent reaps it but runs no more code, so counting it would
    // make a finished session look alive.
    if (stat && parse_stat(*stat, state, session) && session == sid && state != 'Z' && state != 'X') out.push_back(pid);
  }
  return out;
}

std::vector<pid_t> run_members(pid_t sid) {
  std::vector<pid_t> out;
  for (const pid_t pid : session_members(sid)) {
    const auto cmdline = slurp("/proc/" + std::to_string(pid) + "/cmdline");
    // Arguments in cmdline are separated by NUL, so this takes argv[0]. An unreadable or empty
    // cmdline gives an empty name, which matches no prefix, and the process stays a member.
    std::string program = cmdline ? cmdline->substr(0, cmdline->find('\0')) : std::string();
    for (char& c : program) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (program.rfind("c:\\windows\\system32\\", 0) != 0) out.push_back(pid);
  }
  return out;
}

namespace {

// Whether the process runs a 32-bit x86 executable (ELF class 1, machine 3), whose system calls
// this 64-bit kernel numbers by the i386 table. An emulator is a program of this machine itself.
bool runs_i386(pid_t pid) {
  std::ifstream exe("/proc/" + std::to_string(pid) + "/exe", std::ios::binary);
  // Twenty bytes reach just past the machine field, stored low byte first at offsets 18 and 19. A
  // shorter or unreadable file counts as not i386.
  unsigned char header[20] = {};
  if (!exe.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  return header[0] == 0x7F && header[1] == 'E' && header[4] == 1 && header[18] == 3 && header[19] == 0;
}

}  // namespace

bool blocked_reading(const TaskState& t) {
  // read and readv: 3 and 145 in the i386 table, the host's own otherwise.
  if (t.numbered_as_i386) return t.syscall == 3 || t.syscall == 145;
  // The two tables must not be mixed: on x86-64 number 3 is close, not read.
  return t.syscall == SYS_read || t.syscall == SYS_readv;
}

std::vector<TaskState> task_states(pid_t pid) {
  std::vector<TaskState> out;
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  const bool i386 = runs_i386(pid);
  for (const pid_t tid : numeric_entries(base)) {
    const std::string dir = base + std::to_string(tid);
    // The switch count is read on both sides of the other two files. If it is unchanged, the
    // thread did not go to sleep anew in between, so its state and system call belong together.
    const auto before = voluntary_switches(dir);
    const auto sys = slurp(dir + "/syscall");
    const auto stat = slurp(dir + "/stat");
    const auto after = voluntary_switches(dir);
    TaskState t;
    long session = 0;
    if (!before || !after || *before != *after || !sys || !stat || !parse_stat(*stat, t.state, session)) continue;
    t.pid = pid;
    t.tid = tid;
    t.voluntary_switches = *after;
    t.numbered_as_i386 = i386;
    std::istringstream fields(*sys);  // "NR arg0 ... sp pc", "-1 sp pc" or "running"
    std::string nr, arg0;
    // "running" has no second field and -1 means blocked outside a system call; both leave syscall
    // at -1. The number is decimal, the arguments are hexadecimal.
    if (fields >> nr >> arg0 && nr != "running" && nr != "-1") {
      t.syscall = std::strtol(nr.c_str(), nullptr, 10);
      t.arg0 = std::strtoul(arg0.c_str(), nullptr, 16);
    }
    out.push_back(t);
  }
  return out;
}

std::string fd_target(pid_t pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char buf[PATH_MAX];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  // readlink adds no terminating NUL, so the length comes from its result.
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::vector<pid_t> holders_of(const std::string& path) {
  std::vector<pid_t> out;
  for (const pid_t pid : numeric_entries("/proc"))
    for (const pid_t fd : numeric_entries("/proc/" + std::to_string(pid) + "/fd"))
      if (fd_target(pid, fd) == path) {
        // One match is enough: leaving the descriptor loop lists a process once even if it holds
        // the path several times.
        out.push_back(pid);
        break;
      }
  return out;
}

}  // namespace paramlab::test
