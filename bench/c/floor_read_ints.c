/* C baseline, the reading floor of a 256-character buffer: the same integers parsed by hand in place
   over each read of 256 bytes, no call per byte (a number cut by the buffer's end goes on in the
   next), and their sum printed. */
#include <stdio.h>

#include "../numbers.h"
#include "binary.h"

static unsigned char buffer[256];

int main(void) {
  binary_stdio();
  unsigned sum = 0, magnitude = 0;
  int negative = 0, in_number = 0, count = 0;
  long long filled;
  while (count < BENCH_COUNT && (filled = bare_read(buffer, sizeof buffer)) > 0) {
    const unsigned char* p = buffer;
    const unsigned char* const end = buffer + filled;
    while (p < end) {
      const unsigned c = *p++;
      if (c - '0' <= 9u) {
        magnitude = magnitude * 10 + (c - '0');
        in_number = 1;
      } else if (c == '-') {
        negative = 1;
      } else if (in_number) {
        sum += negative ? 0u - magnitude : magnitude;
        magnitude = 0, negative = 0, in_number = 0;
        if (++count == BENCH_COUNT) break;
      }
    }
  }
  if (in_number && count < BENCH_COUNT) sum += negative ? 0u - magnitude : magnitude;
  printf("%u\r\n", sum);
  return 0;
}
