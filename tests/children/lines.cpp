// lines: writes the numbers 1 to 1000000, one a line.
#include "paramlab.h"

using namespace paramlab;

extern "C" void program_main() {
  initialize_units();
  for (int32_t i = 1; i <= 1000000; ++i) {
    write_text_sint(0, get_output(), i);
    io_check();
    writeln_end(get_output());
    io_check();
  }
  DO_EXIT();
}
