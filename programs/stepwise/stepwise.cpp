// stepwise: three variables traced through a procedure that takes two by reference and one by value.
// Written as a checked program compiles: every check explicit, the runtime called only to fail.
#include "paramlab.h"

using namespace paramlab;

namespace {

int16_t X, Y, Z;

// The frame PROC declares to its stack check: its parameters and its one temporary.
constexpr uint32_t PROC_FRAME_SIZE = 32;

// Stores a checked 16-bit sum: a 32-bit addition with its overflow check, then the range check.
[[gnu::always_inline]] inline int32_t checked_add(int32_t a, int32_t b) {
  int32_t sum;
  if (__builtin_add_overflow(a, b, &sum)) overflow_error();
  return sum;
}
[[gnu::always_inline]] inline int16_t checked_store(int32_t value) {
  if (value < -32768 || value > 32767) range_error();
  return static_cast<int16_t>(value);
}

void PROC(int16_t& A, int16_t& B, int16_t C) {
  stack_check(PROC_FRAME_SIZE);
  A = checked_store(checked_add(A, 2));
  B = checked_store(checked_add(checked_add(A, B), C));
  C = checked_store(checked_add(B, C));  // only PROC's copy changes
}

// writeln(X, ' ', Y, ' ', Z)
[[gnu::always_inline]] inline void print_line() {
  TEXTREC& out = get_output();
  write_text_sint(0, out, X);
  io_check();
  write_text_char(0, out, ' ');
  io_check();
  write_text_sint(0, out, Y);
  io_check();
  write_text_char(0, out, ' ');
  io_check();
  write_text_sint(0, out, Z);
  io_check();
  writeln_end(out);
  io_check();
}

}  // namespace

extern "C" void program_main() {
  initialize_units();
  X = 3;
  Y = 4;
  Z = 5;
  print_line();
  PROC(X, Y, Z);
  print_line();
  PROC(X, Y, Z);
  print_line();
  readln_end(get_input());
  io_check();
  DO_EXIT();
}
