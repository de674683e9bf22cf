// The five standard files and the operations on text files: assigning, buffering, the writers of the buffer, reading
// and closing.
#pragma once

#include <algorithm>

#include "paramlab.h"

namespace paramlab {

extern TTEXTLINEBREAKSTYLE DEFAULTTEXTLINEBREAKSTYLE;
extern const char16_t LINEENDING[2];
extern bool CTRLZMARKSEOF;
// Ctrl+Z, which ends the input where CTRLZMARKSEOF is set (and is a blank between numbers).
constexpr char16_t CTRL_Z = 26;

void ASSIGN(TEXTREC& file, const char16_t* name, int32_t name_length, TFILEENCODING encoding);
void OPENSTDIO(TEXTREC& file, int32_t mode, uint32_t handle);
void FLUSH(TEXTREC& file);

// Puts count units into the buffer, handing it over each time it is full and more is to come: a
// full buffer waits for the next write or line end. put(destination, first, n) stores units
// first .. first + n - 1 of the text. The writes below are inline in their callers, so that the
// hand-over is made from the writer's own frame (docs/architecture.md says why).
template <class Put>
[[gnu::always_inline]] inline void fill_buffer(TEXTREC& file, int32_t count, Put put) {
  int32_t left = file.BUFSIZE - file.BUFPOS;
  int32_t done = 0;
  while (count - done > left) {
    put(file.BUFPTR + file.BUFPOS, done, left);
    file.BUFPOS += left;
    done += left;
    file.INOUTFUNC(file);
    left = file.BUFSIZE - file.BUFPOS;
  }
  if (count - done > 0) {
    put(file.BUFPTR + file.BUFPOS, done, count - done);
    file.BUFPOS += count - done;
  }
}

[[gnu::always_inline]] inline void write_buffer(TEXTREC& file, const char16_t* characters, int32_t count) {
  fill_buffer(file, count, [characters](char16_t* to, int32_t first, int32_t n) {
    std::copy(characters + first, characters + first + n, to);
  });
}

void write_blanks(TEXTREC& file, int32_t count);

// Writes 8-bit text that is ASCII, which every code page maps to the same wide characters.
[[gnu::always_inline]] inline void write_ascii(TEXTREC& file, const char* characters, int32_t count) {
  fill_buffer(file, count, [characters](char16_t* to, int32_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i) to[i] = static_cast<unsigned char>(characters[first + i]);
  });
}
inline int32_t LINEEND_LENGTH(const TEXTREC& file) {
  if (file.LINEEND[1] == 0) return 1;
  if (file.LINEEND[2] == 0) return 2;
  return 3;
}

void FILEREADFUNC(TEXTREC& file);
void FILECLOSEFUNC(TEXTREC& file);

}  // namespace paramlab
