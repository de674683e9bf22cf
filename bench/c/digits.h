/* The decimal digits of a value, filled from the right end of a buffer; returns the first. */
#pragma once

static inline char* bench_digits(char* end, int value) {
  unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  char* p = end;
  do {
    *--p = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return p;
}
