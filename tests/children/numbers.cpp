// A child program that writes the round-trip integers ("write") or reads them and writes them back ("echo").
#include <cstring>

#include "numbers.h"
#include "paramlab.h"

using namespace paramlab;

extern "C" void program_main() {
  initialize_units();
  TEXTREC& out = get_output();
  const bool echo = ARGC > 1 && std::strcmp(ARGV[1], "echo") == 0;
  for (uint32_t i = 0; i < test_numbers::COUNT; ++i) {
    int32_t value = test_numbers::value_at(i);
    int32_t width = test_numbers::width_at(i);
    if (echo) {
      read_text_sint(get_input(), value);
      io_check();
      width = 0;
    }
    write_text_sint(width, out, value);
    io_check();
    writeln_end(out);
    io_check();
  }
  DO_EXIT();
}
