// One whole run of a program, for the benchmarks that time processes: its standard input fed from
// a pipe, its output discarded.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

extern char** environ;

// Runs the program with `input` on its standard input and its output discarded; the seconds it
// took, or -1 when it could not be started.
inline double timed_run(const char* program, const std::string& input) {
  int in[2];
  if (pipe(in) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), nullptr};
  auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (spawned == 0 && write(in[1], input.data(), input.size()) < 0) spawned = -1;
  close(in[1]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  auto end = std::chrono::steady_clock::now();
  return spawned == 0 ? std::chrono::duration<double>(end - start).count() : -1;
}
