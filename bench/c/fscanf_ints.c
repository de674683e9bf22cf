/* C baseline: the benchmark's integers read back with fscanf, and their sum printed. */
#include <stdio.h>

#include "../numbers.h"
#include "binary.h"

int main(void) {
  binary_stdio();
  unsigned sum = 0;
  for (int i = 0; i < BENCH_COUNT; ++i) {
    int value;
    if (fscanf(stdin, "%d", &value) != 1) return 1;
    sum += (unsigned)value;
  }
  printf("%u\r\n", sum);
  return 0;
}
