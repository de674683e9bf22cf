/* C baseline of stepwise on Windows with what every run of the runtime ends in when nobody takes
   the console: user32 loaded and the exit's two broadcast queries of the hand-off. */
#include <stdio.h>

#include "binary.h"
#include "exit_queries.h"

int main(void) {
  binary_stdio();
  printf("3 4 5\r\n");
  fflush(stdout);
  printf("5 14 5\r\n");
  fflush(stdout);
  printf("7 26 5\r\n");
  fflush(stdout);
  int c;
  while ((c = getchar()) != EOF && c != '\n') {}
  exit_queries();
  return 0;
}
