/* C baseline on Windows, for reference beside the reading floor: the floor's own loop
   (floor_read_ints.c, included as it is) with what every run of the runtime also does, user32
   loaded and the exit's two broadcast queries. Against the floor it gives what those cost; against
   the runtime, the share of the reading itself. */
#define main floor_read_main
#include "floor_read_ints.c"
#undef main

#include "exit_queries.h"

int main(void) {
  const int code = floor_read_main();
  fflush(stdout);
  exit_queries();
  return code;
}
