// The command line of the process, formed the way the runtime splits it back into the arguments.
#pragma once

#include <string>
#include <string_view>

namespace posix_layer {

// Joins NUL-terminated arguments (the form of /proc/self/cmdline) with blanks. An argument that is
// empty or holds a blank or a tab is put in double quotes; every other character stands as it is.
// The runtime's rule (tokens split at blanks outside double quotes, each quote switching quoting
// and left out) has no escape, so a double quote inside an argument cannot reach the program: it
// is left out here, and the argument's other characters and every argument's bounds come through.
std::string join_command_line(std::string_view arguments);

}  // namespace posix_layer
