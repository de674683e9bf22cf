// The cases both platforms run: the programs on a console and redirected, with their output and exit codes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace paramlab::e2e {

// Typed keys: "{ENTER}" and "{EOF}" (Ctrl+D on Linux; Ctrl+Z and Enter on Windows) stand for
// the platform's own keys.
struct ConsoleCase {
  std::string name;
  std::string program;             // "larger" or "stepwise"
  std::string typed;               // keys typed before the program's output is checked
  std::vector<std::string> lines;  // consecutive screen lines the run must show (regular expressions)
  bool waits = false;              // the program then waits for a line; Enter ends it
  int exit_code = 0;
  bool shows_result = true;  // false: no "Didesnis" line may appear
};

struct RedirectedCase {
  std::string name;
  std::string program;
  enum class In { pipe, file, dev_null } in = In::pipe;
  std::string input;
  enum class Out { pipe, file } out = Out::pipe;
  std::string output;  // the whole output, a regular expression
  int exit_code = 0;
};

inline void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }
inline void PrintTo(const RedirectedCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ConsoleCase>& console_cases();
const std::vector<RedirectedCase>& redirected_cases();

// A report line pattern: "Runtime error N at $XXXXXXXX", then the address line and frame lines.
std::string report_head(int number);
extern const char* const ADDRESS_LINE;

}  // namespace paramlab::e2e
