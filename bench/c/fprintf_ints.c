/* C baseline: the benchmark's integers through fprintf, one a line with CR LF. */
#include <stdio.h>

#include "../numbers.h"
#include "binary.h"

int main(void) {
  binary_stdio();
  for (int i = 0; i < BENCH_COUNT; ++i) fprintf(stdout, "%d\r\n", BENCH_VALUE(i));
  return fflush(stdout) != 0;
}
