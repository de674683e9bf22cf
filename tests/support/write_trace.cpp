// strace log reading: joins split lines, follows the program's threads, decodes \xNN buffers.
#include "write_trace.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "failure.h"

namespace paramlab::test {
namespace {

// Turns an strace log into the write() calls of one program. strace_argv builds the command whose
// output format the parser depends on. parse_write_trace joins calls that strace split over two
// lines, has split_call cut each into a Call, then works out which threads belong to the program
// and passes their writes to decode_write. Log text that cannot be decoded exactly fails the test
// instead of giving partial bytes.
struct Call {
  pid_t tid;
  std::string name;
  std::string args;  // between the parentheses
  // Stays empty when no number follows the " = ", or when the call never returned.
  std::optional<long> result;
  std::string error;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "name(args) = result": the result follows the last ") =" of the line.
std::optional<Call> split_call(pid_t tid, const std::string& text) {
  const auto open = text.find('(');
  // For `write(1, "\x41", 1) = 1` the name is write, the args are `1, "\x41", 1` and the result is
  // 1.
  const auto eq = text.rfind(" = ");
  if (open == std::string::npos || open == 0) return std::nullopt;
  Call c{tid, text.substr(0, open), {}, std::nullopt, {}};
  // Without a result there may be no closing parenthesis, so the arguments then run to the end of
  // the text.
  std::size_t close = text.size();
  if (eq != std::string::npos) {
    close = text.find_last_of(')', eq);
    std::string res = text.substr(eq + 3);
    char* end = nullptr;
    const long v = std::strtol(res.c_str(), &end, 10);
    if (end != res.c_str()) c.result = v;
    // In "-1 ENOSPC (No space left on device)" strtol stops at the blank after -1, and the word up
    // to the next blank, ENOSPC, is the error.
    if (v < 0 && *end == ' ') c.error = std::string(end + 1).substr(0, std::string(end + 1).find(' '));
  }
  if (close == std::string::npos || close < open) close = text.size();
  c.args = text.substr(open + 1, close - open - 1);
  return c;
}

// write's arguments: `fd, "\x41\x42", count`.
WriteCall decode_write(const Call& call) {
  WriteCall w;
  w.tid = call.tid;
  w.result = call.result;
  w.error = call.error;
  w.fd = static_cast<int>(std::strtol(call.args.c_str(), nullptr, 10));
  const auto q = call.args.find('"');
  if (q == std::string::npos) fail("strace line without a buffer: write(" + call.args + ")");
  std::size_t i = q + 1;
  // Each byte takes four characters: `\x41` gives 4 * 16 + 1 = 65, 'A'. Anything else before the
  // closing quote is a failure.
  while (i < call.args.size() && call.args[i] != '"') {
    if (call.args[i] == '\\' && i + 3 < call.args.size() && call.args[i + 1] == 'x') {
      const int hi = hex_digit(call.args[i + 2]), lo = hex_digit(call.args[i + 3]);
      if (hi < 0 || lo < 0) fail("bad escape in strace buffer: write(" + call.args + ")");
      w.bytes += static_cast<char>(hi * 16 + lo);
      i += 4;
    } else {
      fail("strace buffer not in \\xNN form: write(" + call.args + ")");
    }
  }
  // Here i is at the closing quote, and strace puts "..." after it when the buffer was longer than
  // the -s limit.
  if (call.args.compare(i, 4, "\"...") == 0) fail("strace cut a buffer short: write(" + call.args + ")");
  return w;
}

}  // namespace

// The options and the parser must change together: -f logs the other threads, -xx gives the \xNN
// form decode_write insists on, and -s sets the longest buffer logged whole. execve and clone are
// traced because parse_write_trace finds the program's threads through them.
std::vector<std::string> strace_argv(const std::string& log_path, const std::vector<std::string>& argv) {
  std::vector<std::string> out = {"strace", "-f",          "-qq", "-e", "trace=write,execve,clone,clone3",
                                  "-e",     "signal=none", "-xx", "-s", "1048576",
                                  "-o",     log_path};
  // The leak check of an address-checked build cannot run under a tracer; the untraced runs make it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  out.insert(out.end(), {"-E", std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0", "--"});
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::vector<WriteCall> parse_write_trace(std::string_view log) {
  // Keyed by thread, since lines of other threads may come between the two halves and a thread has
  // one call pending at a time.
  std::map<pid_t, std::string> unfinished;
  std::vector<Call> calls;
  std::istringstream lines{std::string(log)};
  std::string line;
  while (std::getline(lines, line)) {
    char* end = nullptr;
    const long tid = std::strtol(line.c_str(), &end, 10);
    if (end == line.c_str() || *end != ' ') continue;
    std::string text = line.substr(static_cast<std::size_t>(end - line.c_str()) + 1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    const std::string unfinished_mark = " <unfinished ...>";
    if (text.size() >= unfinished_mark.size() &&
        text.compare(text.size() - unfinished_mark.size(), unfinished_mark.size(), unfinished_mark) == 0) {
      unfinished[static_cast<pid_t>(tid)] = text.substr(0, text.size() - unfinished_mark.size());
      continue;
    }
    if (text.rfind("<... ", 0) == 0) {
      const auto resumed = text.find(" resumed>");
      if (resumed == std::string::npos) continue;
      // " resumed>" is 9 characters long. The stored `write(1, "\x41", 1` and the rest of `<...
      // write resumed>) = 1` join to `write(1, "\x41", 1) = 1`, which takes its place in the order
      // where it resumed.
      text = unfinished[static_cast<pid_t>(tid)] + text.substr(resumed + 9);
      unfinished.erase(static_cast<pid_t>(tid));
    }
    // Lines about exits and signals, not calls.
    if (text.rfind("+++", 0) == 0 || text.rfind("---", 0) == 0) continue;
    if (auto call = split_call(static_cast<pid_t>(tid), text)) calls.push_back(*call);
  }
  for (const auto& [tid, text] : unfinished)  // a call the process never came back from
    if (auto call = split_call(tid, text)) calls.push_back(*call);

  // First pass: the first execve that succeeded names the program, and clones with CLONE_THREAD
  // made by its known threads add to the set. A child process lacks that flag and stays out.
  pid_t program = 0;
  std::set<pid_t> threads;
  for (const auto& c : calls) {
    if (program == 0 && c.name == "execve" && c.result == 0) {
      program = c.tid;
      threads.insert(program);
    } else if (threads.count(c.tid) && (c.name == "clone" || c.name == "clone3") &&
               c.args.find("CLONE_THREAD") != std::string::npos && c.result && *c.result > 0) {
      threads.insert(static_cast<pid_t>(*c.result));
    }
  }
  std::vector<WriteCall> out;
  bool started = false;
  // A second pass is needed because a new thread's write can be logged before the clone that made
  // it returns, when its id is not yet in the set.
  for (const auto& c : calls) {
    started = started || (c.tid == program && c.name == "execve" && c.result == 0);
    // Only the writes kept are decoded, so an odd buffer from a child process cannot fail the
    // test.
    if (started && c.name == "write" && threads.count(c.tid)) out.push_back(decode_write(c));
  }
  return out;
}

std::vector<WriteCall> read_write_trace(const std::string& log_path) {
  std::ifstream in(log_path);
  if (!in) fail("cannot read the write trace " + log_path);
  std::ostringstream s;
  s << in.rdbuf();
  return parse_write_trace(s.str());
}

// Keeps the order of `calls`; the result is empty when none used `fd`.
std::vector<WriteCall> writes_to(const std::vector<WriteCall>& calls, int fd) {
  std::vector<WriteCall> out;
  for (const auto& c : calls)
    if (c.fd == fd) out.push_back(c);
  return out;
}

}  // namespace paramlab::test
