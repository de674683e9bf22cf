// Writes the benchmark's integers one a line to the standard output through the runtime.
#include "numbers.h"
#include "paramlab.h"

using namespace paramlab;

extern "C" void program_main() {
  initialize_units();
  TEXTREC& out = get_output();
  for (int i = 0; i < BENCH_COUNT; ++i) {
    write_text_sint(0, out, BENCH_VALUE(i));
    io_check();
    writeln_end(out);
    io_check();
  }
  DO_EXIT();
}
