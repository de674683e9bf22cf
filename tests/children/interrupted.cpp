// interrupted: reads a number while SIGUSR1, whose handler restarts nothing, interrupts the read;
// then says how often it was interrupted and what it read.
#include <signal.h>

#include "paramlab.h"

using namespace paramlab;

namespace {
volatile sig_atomic_t interruptions = 0;
void count(int) { interruptions = interruptions + 1; }
}  // namespace

extern "C" void program_main() {
  initialize_units();
  struct sigaction action {};
  action.sa_handler = count;
  action.sa_flags = 0;  // no SA_RESTART: a blocked read() returns EINTR
  sigaction(SIGUSR1, &action, nullptr);
  int32_t n = 0;
  read_text_sint(get_input(), n);
  io_check();
  write_text_shortstr(0, get_output(), "interrupted ");
  io_check();
  write_text_sint(0, get_output(), interruptions);
  io_check();
  write_text_shortstr(0, get_output(), " times, read ");
  io_check();
  write_text_sint(0, get_output(), n);
  io_check();
  writeln_end(get_output());
  io_check();
  DO_EXIT();
}
