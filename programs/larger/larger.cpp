// larger: reads two numbers, and a procedure hands the larger back through a by-reference parameter.
// Written as a checked program compiles: every check explicit, the runtime called only to fail.
#include "paramlab.h"

using namespace paramlab;

namespace {

int16_t X, Y, MAX;

// The frame P1 declares to its stack check: its three parameters.
constexpr uint32_t P1_FRAME_SIZE = 16;

const char DIDESNIS[10] = {'D', 'i', 'd', 'e', 's', 'n', 'i', 's', ':', ' '};

void P1(int16_t X, int16_t Y, int16_t& MAX) {
  stack_check(P1_FRAME_SIZE);
  if (X > Y) MAX = X;
  else MAX = Y;
}

}  // namespace

extern "C" void program_main() {
  initialize_units();
  int32_t number;
  read_text_sint(get_input(), number);  // read(X)
  io_check();
  if (number < -32768 || number > 32767) range_error();
  X = static_cast<int16_t>(number);
  read_text_sint(get_input(), number);  // read(Y)
  io_check();
  if (number < -32768 || number > 32767) range_error();
  Y = static_cast<int16_t>(number);
  readln_end(get_input());
  io_check();
  P1(X, Y, MAX);
  TEXTREC& out = get_output();
  write_text_char_array(0, out, DIDESNIS, 9, true);
  io_check();
  write_text_sint(4, out, MAX);
  io_check();
  writeln_end(out);
  io_check();
  readln_end(get_input());
  io_check();
  DO_EXIT();
}
