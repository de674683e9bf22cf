// Splitting a command line into the program's arguments.
#include "arguments.h"

namespace paramlab {

std::vector<std::string> split_command_line(const char* line) {
  std::vector<std::string> args;
  const char* p = line;
  bool first = true;
  while (p && *p) {
    while (*p == ' ' || *p == '\t') ++p;
    // Without this, trailing blanks would add an empty argument.
    if (!*p) break;
    std::string token;
    bool quoted = false;
    // Quotes may join or enclose nothing: `prog "" x" "y` gives an empty argument, then `x y`. An
    // unclosed quote runs to the line's end.
    for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
      if (*p == '"') quoted = !quoted;
      else token += *p;
    }
    if (!first) args.push_back(token);
    first = false;
  }
  return args;
}

}  // namespace paramlab
