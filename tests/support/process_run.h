// Running a program to its end with redirected standard handles and no terminal anywhere.
#pragma once

#include <string>
#include <vector>

#include "command.h"

namespace paramlab::test {

// Where standard input comes from.
struct InputFrom {
  enum class Kind { bytes, file, dev_null, closed };
  Kind kind = Kind::dev_null;
  std::string data;  // the bytes (written through a pipe, then closed), or the path

  static InputFrom bytes(std::string b) { return {Kind::bytes, std::move(b)}; }
  static InputFrom file(std::string path) { return {Kind::file, std::move(path)}; }
  static InputFrom dev_null() { return {Kind::dev_null, {}}; }
  static InputFrom closed() { return {Kind::closed, {}}; }
};

// Where standard output or standard error goes.
struct OutputTo {
  enum class Kind { pipe, file, dev_null, dev_full, closed };
  Kind kind = Kind::pipe;
  std::string path;  // for file: created or truncated

  static OutputTo pipe() { return {Kind::pipe, {}}; }
  static OutputTo file(std::string p) { return {Kind::file, std::move(p)}; }
  static OutputTo dev_null() { return {Kind::dev_null, {}}; }
  static OutputTo dev_full() { return {Kind::dev_full, {}}; }
  static OutputTo closed() { return {Kind::closed, {}}; }
};

struct RunResult {
  ExitStatus status;
  int exit_code = -1;  // status.code
  std::string out;     // what a piped standard output received
  std::string err;     // what a piped standard error received
};

// Starts the program in a new session (no controlling terminal), feeds and drains the
// pipes, and waits for it to end; fails the test when it outlives command.timeout
// (the program is then killed) or cannot be started.
RunResult run_redirected(const Command& command, const InputFrom& in = InputFrom::dev_null(),
                         const OutputTo& out = OutputTo::pipe(), const OutputTo& err = OutputTo::pipe());

inline RunResult run_redirected(std::vector<std::string> argv, const InputFrom& in, const OutputTo& out,
                                EnvVars env = {}) {
  return run_redirected(Command{.argv = std::move(argv), .env = std::move(env)}, in, out);
}

}  // namespace paramlab::test
