/* C baseline, the reading floor of a 256-character buffer: the same integers parsed by hand from
   reads of 256 bytes each, and their sum printed. */
#include <stdio.h>

#include "../numbers.h"
#include "binary.h"

static unsigned char buffer[256];
static long long position, filled;

/* The next byte of the input, or -1 at its end. */
static int next_byte(void) {
  if (position == filled) {
    filled = bare_read(buffer, sizeof buffer);
    position = 0;
    if (filled <= 0) {
      filled = 0;
      return -1;
    }
  }
  return buffer[position++];
}

int main(void) {
  binary_stdio();
  unsigned sum = 0;
  int c = next_byte();
  for (int i = 0; i < BENCH_COUNT; ++i) {
    while (c == ' ' || c == '\r' || c == '\n') c = next_byte();
    int negative = c == '-';
    if (negative) c = next_byte();
    unsigned magnitude = 0;
    while (c >= '0' && c <= '9') {
      magnitude = magnitude * 10 + (unsigned)(c - '0');
      c = next_byte();
    }
    sum += negative ? 0u - magnitude : magnitude;
  }
  printf("%u\r\n", sum);
  return 0;
}
