/* C reference: only the read() calls of the reading floor, 256 bytes each to the end of the input,
   with nothing parsed: what the transfers of that design cost by themselves. Prints the count. */
#include <stdio.h>

#include "binary.h"

int main(void) {
  binary_stdio();
  static char buffer[256];
  unsigned long long total = 0;
  long long n;
  while ((n = bare_read(buffer, sizeof buffer)) > 0) total += (unsigned long long)n;
  if (n < 0) return 1;
  printf("%llu\r\n", total);
  return 0;
}
