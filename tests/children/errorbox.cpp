// A child program that is not a console program, written against the public header alone: its
// first argument picks how it ends; a run-time error report goes to the error box.
#include <cstring>

#include "paramlab.h"

using namespace paramlab;

extern "C" void program_main() {
  initialize_units();
  const char* how = ARGC > 1 ? ARGV[1] : "";
  if (std::strcmp(how, "output") == 0) {
    // Without a console the program's output file stays closed: the write fails with 103.
    write_text_shortstr(0, get_output(), "never shown");
    io_check();
  } else if (std::strcmp(how, "range") == 0) {
    range_error();
  }
  DO_EXIT();
}
