// The command line of the process, formed the way a Windows program receives it.
#pragma once

#include <string>
#include <string_view>

namespace posix_layer {

// Joins NUL-terminated arguments (the form of /proc/self/cmdline) with blanks. An argument that is
// empty or holds a blank, a tab or a double quote is put in double quotes, its quotes escaped with
// a backslash and the backslashes before them (or before the closing quote) doubled, so that the
// Windows rules for splitting a command line give the argument back.
std::string join_command_line(std::string_view arguments);

}  // namespace posix_layer
