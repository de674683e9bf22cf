// twice: reads two numbers, doubles each and swaps them through a procedure that calls a procedure.
#include "paramlab.h"

using namespace paramlab;

namespace {

int16_t X, Y;

// The frame each procedure declares to its stack check: its parameters and its one temporary.
constexpr uint32_t FRAME_SIZE = 16;

void TWICE(int16_t& A) {
  stack_check(FRAME_SIZE);
  int32_t doubled = A + A;
  if (doubled < -32768 || doubled > 32767) range_error();
  A = static_cast<int16_t>(doubled);
}

void SWAP(int16_t& A, int16_t& B) {
  stack_check(FRAME_SIZE);
  TWICE(A);
  TWICE(B);
  int16_t T = A;
  A = B;
  B = T;
}

}  // namespace

extern "C" void program_main() {
  initialize_units();
  int32_t number;
  read_text_sint(get_input(), number);
  io_check();
  if (number < -32768 || number > 32767) range_error();
  X = static_cast<int16_t>(number);
  read_text_sint(get_input(), number);
  io_check();
  if (number < -32768 || number > 32767) range_error();
  Y = static_cast<int16_t>(number);
  SWAP(X, Y);
  TEXTREC& out = get_output();
  write_text_sint(0, out, X);
  io_check();
  write_text_char(0, out, ' ');
  io_check();
  write_text_sint(0, out, Y);
  io_check();
  writeln_end(out);
  io_check();
  DO_EXIT();
}
