// The program's arguments as the runtime reads them from a command line.
#pragma once

#include <string>
#include <vector>

namespace paramlab {

// The tokens of a command line after its first (the program's name): split at blanks and tabs
// outside double quotes, each double quote switching quoting on or off and left out. There is no
// escape: a double quote never reaches an argument.
std::vector<std::string> split_command_line(const char* line);

}  // namespace paramlab
