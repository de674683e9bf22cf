// keep: keeps the number read from the input in keep.txt (UTF-8), adds a line after it, reads
// the number back and prints it.
#include "paramlab.h"

using namespace paramlab;

TEXTREC KEPT;  // a file is a record like any other variable of the program

extern "C" void program_main() {
  initialize_units();
  int32_t n;
  read_text_sint(get_input(), n);
  io_check();
  if (n < -32768 || n > 32767) range_error();
  ASSIGN(KEPT, "keep.txt");
  KEPT.ENCODING = FEUTF8;
  REWRITE(KEPT);  // created, or emptied when it was there
  io_check();
  write_text_sint(0, KEPT, n);
  io_check();
  writeln_end(KEPT);
  io_check();
  CLOSE(KEPT);
  io_check();
  OPENTEXT(KEPT, FMAPPEND);  // what is there stays; writes go after it
  io_check();
  write_text_char_array(0, KEPT, "kept", 3, true);
  io_check();
  writeln_end(KEPT);
  io_check();
  CLOSE(KEPT);
  io_check();
  OPENTEXT(KEPT, FMINPUT);
  io_check();
  int32_t back;
  read_text_sint(KEPT, back);
  io_check();
  CLOSE(KEPT);
  io_check();
  write_text_sint(0, get_output(), back);
  io_check();
  writeln_end(get_output());
  io_check();
  DO_EXIT();
}
