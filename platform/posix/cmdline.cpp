// The command line of the process, joined from its arguments for GetCommandLineA.
#include <algorithm>

#include "cmdline.h"

namespace posix_layer {

namespace {

void append_argument(std::string& line, std::string_view argument) {
  std::string kept;
  for (char c : argument)
    if (c != '"') kept += c;
  // Tests what is left after the quotes are dropped: an argument of one double quote becomes empty
  // and is written as "", so it still counts as an argument.
  bool quote = kept.empty() || kept.find_first_of(" \t") != std::string::npos;
  if (quote) line += '"';
  line += kept;
  if (quote) line += '"';
}

}  // namespace

std::string join_command_line(std::string_view arguments) {
  std::string line;
  size_t start = 0;
  while (start < arguments.size()) {
    size_t end = std::min(arguments.find('\0', start), arguments.size());
    if (start > 0) line += ' ';
    append_argument(line, arguments.substr(start, end - start));
    // Steps over the NUL. For "ls\0-l\0" start goes 0, 3, 6 and the loop ends, so the last
    // terminator adds no empty argument.
    start = end + 1;
  }
  return line;
}

}  // namespace posix_layer
