// Writing values to text files: strings, character arrays, characters and integers, and line ends.
#include <cstring>

#include "cleanup.h"
#include "error_numbers.h"
#include "text.h"
#include "text_mode.h"
#include "widestr.h"

namespace paramlab {

namespace {

// The character write has a mode test of its own: a closed file gives 103, and every other mode
// that is not output gives 105, a file open for appending or for input and output included.
inline uint16_t char_output_mode_error(const TEXTREC& file) {
  if (file.MODE == FMOUTPUT) return 0;
  return file.MODE == FMCLOSED ? io_result::file_not_open : io_result::file_not_open_for_output;
}

inline void leading_blanks(TEXTREC& file, int32_t width, int32_t length) {
  if (width > length) write_blanks(file, width - length);
}

// Decimal digits of a value into the right end of a small buffer; returns the first digit.
char* format_decimal(char* end, uint32_t magnitude, bool negative) {
  char* p = end;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--p = '-';
  return p;
}

void write_digits(int32_t width, TEXTREC& file, const char* digits, int32_t count) {
  with_cleanup_frame([&] {
    WideString wide;
    WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(digits, wide, count);
    write_text_widestr(width, file, wide);
  });
}

}  // namespace

void write_text_shortstr(int32_t width, TEXTREC& file, const ShortString& text) {
  if (!may_write(file)) return;
  leading_blanks(file, width, text.LEN);
  if (text.LEN == 0) return;
  with_cleanup_frame([&] {
    WideString wide;
    WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(text.TEXT, wide, text.LEN);
    write_buffer(file, wide.data(), wide.length());
  });
}

void write_text_char_array(int32_t width, TEXTREC& file, const char* characters, int32_t last_index, bool zero_based) {
  if (!may_write(file)) return;
  int32_t length = last_index + 1;
  if (zero_based) {
    const void* nul = std::memchr(characters, 0, static_cast<size_t>(length));
    if (nul) length = static_cast<int32_t>(static_cast<const char*>(nul) - characters);
  }
  with_cleanup_frame([&] {
    WideString wide;
    if (length > 0) WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(characters, wide, length);
    leading_blanks(file, width, length);
    if (!wide.empty()) write_buffer(file, wide.data(), wide.length());
  });
}

void write_text_widestr(int32_t width, TEXTREC& file, const WideString& text) {
  if (text.empty()) return;
  if (!may_write(file)) return;
  leading_blanks(file, width, text.length());
  write_buffer(file, text.data(), text.length());
}

void write_text_sint(int32_t width, TEXTREC& file, int32_t value) {
  if (INOUTRES != 0) return;
  char buffer[12];
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* first = format_decimal(buffer + sizeof buffer, magnitude, value < 0);
  write_digits(width, file, first, static_cast<int32_t>(buffer + sizeof buffer - first));
}

void write_text_uint(int32_t width, TEXTREC& file, uint32_t value) {
  if (INOUTRES != 0) return;
  char buffer[12];
  char* first = format_decimal(buffer + sizeof buffer, value, false);
  write_digits(width, file, first, static_cast<int32_t>(buffer + sizeof buffer - first));
}

void write_text_char(int32_t width, TEXTREC& file, char character) {
  if (!mode_allows(char_output_mode_error(file))) return;
  if (width > 1) write_blanks(file, width - 1);
  if (file.BUFPOS >= file.BUFSIZE) file.INOUTFUNC(file);
  with_cleanup_frame([&] {
    WideString wide;
    WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(&character, wide, 1);
    // A byte that converts to nothing (a lone lead byte of a multi-byte code page) is kept
    // visible as the replacement character rather than dropped.
    file.BUFPTR[file.BUFPOS] = wide.empty() ? u'\uFFFD' : wide.data()[0];
    file.BUFPOS += 1;
  });
}

void writeln_end(TEXTREC& file) {
  if (!may_write(file)) return;
  write_buffer(file, file.LINEEND, LINEEND_LENGTH(file));
  if (file.FLUSHFUNC) file.FLUSHFUNC(file);
}

}  // namespace paramlab
