// A program on a fresh pseudo-terminal: type at it, wait until it reads, collect every byte it shows.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "write_trace.h"

namespace paramlab::test {

struct PtyOptions {
  bool trace_writes = false;  // run under strace; writes() then lists the program's write() calls
  unsigned short rows = 24;   // the width is always 80
};

// The terminal is canonical with echo, ICRNL and ONLCR as a new pty has them, with
// VSUSP disabled so that a typed Ctrl+Z reaches the program as byte 0x1A; standard
// input, output and error are the slave; the child leads a new session. Every call
// that waits fails the test (HarnessFailure) after command.timeout instead of hanging;
// the destructor kills whatever is still running.
class PtySession {
 public:
  explicit PtySession(Command command, PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Writes bytes to the master, as typed keys. Under Wine the first call waits until Wine's
  // console has taken the terminal over (left canonical mode): keys typed before that are
  // mangled by the line discipline. Wine's console reads Ctrl+D as code unit 4, not as an
  // end of input, and leaves ISIG on: a typed Ctrl+C still signals the process group.
  void type(std::string_view bytes);
  void enter() { type("\r"); }  // Enter: CR (ICRNL makes it LF on Linux; Wine reads CR)
  void ctrl_d() { type("\x04"); }
  void ctrl_z() { type("\x1a"); }

  // Linux only. Blocks until a process of the session is blocked in read() on the terminal
  // and has consumed every line typed since the last wait; returns what the master received
  // since the previous wait_reading_stdin / wait_for_text / read_all_until_exit returned.
  std::string wait_reading_stdin();

  // Waits until screen_text(output()) contains `text`; returns that screen text.
  std::string wait_for_text(std::string_view text);

  // Reads until the child has ended and the terminal has nothing more; returns what the
  // master received since the previous wait / read call.
  std::string read_all_until_exit();

  // Waits for the end (reading the terminal meanwhile).
  ExitStatus wait_exit();
  int exit_code() { return wait_exit().code; }  // exit status, or 128 + signal
  bool exited_by_signal() { return wait_exit().signaled; }

  // The write() calls of the program (trace_writes only); waits for the end first.
  std::vector<WriteCall> writes();

  // Every byte the master received so far, in order.
  const std::string& output() const { return output_; }
  std::string screen() const;  // screen_text(output())

  pid_t pid() const { return pid_; }  // the session leader (strace when tracing writes)
  const std::string& slave_path() const { return slave_path_; }

 private:
  bool pump(int timeout_ms);  // reads what is there (waiting up to timeout_ms); false at EIO
  void reap();
  bool finished();  // reaped, and nothing more will come from the terminal
  std::string take_new();
  std::map<pid_t, unsigned long> switch_counts() const;
  [[noreturn]] void fail_here(const std::string& what) const;

  Command command_;
  PtyOptions options_;
  std::string describe_;
  std::string trace_path_;
  std::string slave_path_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool eof_ = false;
  ExitStatus status_;
  std::string output_;
  std::size_t returned_ = 0;    // output_ bytes already handed out by wait/read calls
  bool console_ready_ = false;  // Wine: its console has the terminal
  bool wake_pending_ = false;   // a line end was typed since the last wait
  std::map<pid_t, unsigned long> switches_at_type_;
};

}  // namespace paramlab::test
