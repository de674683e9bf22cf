/* C baseline of stepwise: the same three lines, then it waits for a line of input. */
#include <stdio.h>

#include "binary.h"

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
  return 0;
}
