/* C baseline: the digits formatted by hand, each line handed to fwrite. */
#include <stdio.h>

#include "../numbers.h"
#include "binary.h"
#include "digits.h"

int main(void) {
  binary_stdio();
  char line[16];
  char* end = line + sizeof line - 2;
  end[0] = '\r';
  end[1] = '\n';
  for (int i = 0; i < BENCH_COUNT; ++i) {
    char* first = bench_digits(end, BENCH_VALUE(i));
    fwrite(first, 1, (size_t)(line + sizeof line - first), stdout);
  }
  return fflush(stdout) != 0;
}
