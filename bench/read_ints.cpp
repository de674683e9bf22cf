// Reads the benchmark's integers from the standard input through the runtime and prints their sum.
#include "numbers.h"
#include "paramlab.h"

using namespace paramlab;

extern "C" void program_main() {
  initialize_units();
  TEXTREC& in = get_input();
  uint32_t sum = 0;
  for (int i = 0; i < BENCH_COUNT; ++i) {
    int32_t value;
    read_text_sint(in, value);
    io_check();
    sum += static_cast<uint32_t>(value);
  }
  write_text_uint(0, get_output(), sum);
  io_check();
  writeln_end(get_output());
  io_check();
  DO_EXIT();
}
