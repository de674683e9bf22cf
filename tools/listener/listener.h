// The listener's platform-free part: its options, how it answers each message, and the screen it prints.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace listener {

constexpr uint32_t msg_start_communication = 0xC333;
constexpr uint32_t msg_console_info = 0xC334;
constexpr uint32_t msg_thread_query = 0xC336;
constexpr int32_t query_deny = 0x424D5144;

// The most cells a screen handed over may have: 1 048 576, 4 MiB of cell words, far more than any
// console shows (the Linux runtime's buffer is 80 x 300, a console's window at most a few hundred
// columns by rows). A record past it is refused before anything is read or allocated for it.
constexpr uint64_t max_screen_cells = uint64_t{1} << 20;

// The sender of a message where the platform does not tell it (Windows's window messages): no
// process has this id.
constexpr uint32_t sender_untold = 0xFFFFFFFF;

// A request as a Linux sender puts it on the socket: six little-endian 32-bit words.
struct Request {
  uint32_t message, wparam, lparam, pid, tid, kind;
};
constexpr size_t request_size = 24;

// The request in `bytes`; false when they are not exactly one request.
bool parse_request(const unsigned char* bytes, size_t size, Request& request);

// Which query the listener denies to take the console.
enum class Take {
  first,   // the first 0xC333 (the one with the process id)
  second,  // lets the first pass, denies 0xC336 and then the second 0xC333
  refuse,  // lets the first pass, denies 0xC336, lets the second pass: never takes the console
  none,    // lets everything pass, only notes what comes
  mute,    // never answers (Linux: the sender's time-out)
};

// What the command line asks for: listening, or only the help text or the version.
enum class Action { listen, help, version };

struct Options {
  Action action = Action::listen;
  Take take = Take::first;
  std::string out;      // the file the notes go to (appended); empty: standard output
  bool once = false;    // ends after the first screen
  uint32_t handle = 0;  // Linux: the socket's handle; 0: the process id
};

// Parses the command line; false with a message for the user when it is wrong.
bool parse_options(int argc, char** argv, Options& options, std::string& error);
extern const char* const usage;  // the one-line form, shown beside an error
extern const char* const help;   // --help: the usage and what each option does

// The command line as main meets it: true when the listener is to listen; false when it is to end
// at once with exit_code (2 after a wrong command line, its message and the usage on the standard
// error; 0 after the text of --help or --version on the standard output).
bool take_command_line(int argc, char** argv, Options& options, int& exit_code);
// Where the notes go: the file of --out, appended to, else the standard output; null after saying
// why on the standard error.
std::FILE* open_notes(const Options& options);

// Reaching the memory of the program that talks to the listener.
class Memory {
 public:
  virtual ~Memory() = default;
  virtual bool write(uint32_t pid, uint32_t address, const void* data, size_t size) = 0;
  virtual bool read(uint32_t pid, uint32_t address, void* data, size_t size) = 0;
};

// The listener's state across the messages of one exiting program.
class Session {
 public:
  Session(const Options& options, uint32_t own_handle, std::FILE* out, Memory& memory)
      : options_(options), own_handle_(own_handle), out_(out), memory_(memory) {}

  // The answer to one message; done is set when the listener is to end (once, after a screen).
  // sender: the process that sent it, where the platform tells (Linux), else sender_untold; a
  // query is taken only when it names its sender, and the screen is read from the sender, so that
  // programs that end at the same time each hand over their own. A sender of process 0 (one the
  // platform cannot show) is acted on nowhere.
  int32_t answer(uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t sender, bool& done);

 private:
  bool take(uint32_t pid, uint32_t record);
  void print_screen(uint32_t pid, uint32_t record);

  Options options_;
  uint32_t own_handle_;
  std::FILE* out_;
  Memory& memory_;
  uint32_t taken_pid_ = 0;       // the process whose console was taken last
  uint32_t named_pid_ = 0;       // the process the last denied 0xC336 named
  bool second_pending_ = false;  // a 0xC336 was denied: the next 0xC333 is the second query
};

}  // namespace listener
