// console-listener's command line as every system's main meets it: the errors, --help, --version, the notes' file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "listener.h"

namespace listener {

bool take_command_line(int argc, char** argv, Options& options, int& exit_code) {
  std::string error;
  exit_code = 0;
  if (!parse_options(argc, argv, options, error)) {
    std::fprintf(stderr, "console-listener: %s\n%s", error.c_str(), usage);
    exit_code = 2;
    return false;
  }
  if (options.action == Action::help) {
    std::fputs(help, stdout);
    return false;
  }
  if (options.action == Action::version) {
    std::printf("console-listener (paramlab) %s\n", PARAMLAB_VERSION);
    return false;
  }
  return true;
}

std::FILE* open_notes(const Options& options) {
  if (options.out.empty()) return stdout;
  std::FILE* out = std::fopen(options.out.c_str(), "a");
  if (!out) std::fprintf(stderr, "console-listener: %s: %s\n", options.out.c_str(), std::strerror(errno));
  return out;
}

}  // namespace listener
