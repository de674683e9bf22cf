/* C baseline, the floor of a 256-character buffer: the same digits, written 256 bytes at a time. */
#include <string.h>

#include "../numbers.h"
#include "binary.h"
#include "digits.h"

/* Gathers the formatted lines through put; flush_buffer empties it when more text meets a full
   buffer, and once at the end. */
static char buffer[256];
static size_t used;

static int flush_buffer(void) {
  size_t done = 0;
  /* A write may take only part of the bytes. */
  while (done < used) {
    long long n = bare_write(buffer + done, used - done);
    if (n < 0) return 1;
    done += (size_t)n;
  }
  used = 0;
  return 0;
}

static int put(const char* text, size_t count) {
  while (count > 0) {
    size_t room = sizeof buffer - used;
    size_t n = count < room ? count : room;
    memcpy(buffer + used, text, n);
    used += n;
    text += n;
    count -= n;
    /* If the last call left the buffer exactly full, room and n are 0 and this flush makes space. */
    if (used == sizeof buffer && count > 0 && flush_buffer()) return 1;
  }
  return 0;
}

int main(void) {
  binary_stdio();
  char line[16];
  /* Leaves 14 bytes for the number; a 32-bit int needs at most 11. */
  char* end = line + sizeof line - 2;
  end[0] = '\r';
  end[1] = '\n';
  for (int i = 0; i < BENCH_COUNT; ++i) {
    char* first = bench_digits(end, BENCH_VALUE(i));
    if (put(first, (size_t)(line + sizeof line - first))) return 1;
  }
  return flush_buffer();
}
