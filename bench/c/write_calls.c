/* C reference: only the write() calls of the writing floor, 256 bytes each and as many bytes in
   all, with nothing formatted: what the transfers of that design cost by themselves. */
#include <string.h>

#include "../numbers.h"
#include "binary.h"

/* The decimal digits of 1 .. n together. */
static unsigned long long digits_up_to(unsigned long long n) {
  unsigned long long total = 0;
  unsigned long long digits = 1;
  for (unsigned long long power = 1; power <= n; power *= 10, ++digits) {
    unsigned long long last = n < power * 10 - 1 ? n : power * 10 - 1;
    total += (last - power + 1) * digits;
  }
  return total;
}

/* The bytes of the benchmark's integers one a line with CR LF, counted without formatting them:
   the values run from BENCH_VALUE(0) < 0 up by one to BENCH_VALUE(BENCH_COUNT - 1) >= 0. */
static unsigned long long output_bytes(void) {
  unsigned long long negatives = (unsigned long long)(-(long long)BENCH_VALUE(0));
  unsigned long long last = (unsigned long long)BENCH_VALUE(BENCH_COUNT - 1);
  return 2ull * BENCH_COUNT + negatives + digits_up_to(negatives) + 1 + digits_up_to(last);
}

static int write_all(const char* data, size_t size) {
  while (size > 0) {
    long long n = bare_write(data, size);
    if (n < 0) return 1;
    data += n;
    size -= (size_t)n;
  }
  return 0;
}

int main(void) {
  binary_stdio();
  static char block[256];
  memset(block, '7', sizeof block);
  unsigned long long left = output_bytes();
  for (; left >= sizeof block; left -= sizeof block)
    if (write_all(block, sizeof block)) return 1;
  return write_all(block, (size_t)left);
}
