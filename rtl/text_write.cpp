// Writing values to text files: strings, character arrays, characters and integers, and line ends.
#include <cstring>

#include "ascii.h"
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

// The number of characters of a value in decimal, its sign included.
inline int32_t decimal_length(uint32_t magnitude, bool negative) {
  static constexpr uint32_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
  // From the bit length an estimate that is exact or one short: 1233 / 4096 is just over log10(2).
  int32_t bits = 32 - __builtin_clz(magnitude | 1);
  int32_t digits = (bits * 1233) >> 12;
  if (digits < 10 && magnitude >= powers[digits]) ++digits;
  return (digits == 0 ? 1 : digits) + (negative ? 1 : 0);
}

// The hundred two-digit pairs "00" to "99" in characters of type Char.
template <class Char>
struct DigitPairs {
  Char at[200];
  constexpr DigitPairs() : at() {
    for (int i = 0; i < 100; ++i) {
      at[2 * i] = static_cast<Char>('0' + i / 10);
      at[2 * i + 1] = static_cast<Char>('0' + i % 10);
    }
  }
};
template <class Char>
constexpr DigitPairs<Char> digit_pairs{};

// Stores the two digits of pair (below 100) at to[0] and to[1] in one move.
template <class Char>
[[gnu::always_inline]] inline void put_pair(Char* to, uint32_t pair) {
  std::memcpy(to, digit_pairs<Char>.at + 2 * pair, 2 * sizeof(Char));
}

// Decimal digits of a value ending just before end, the sign in front; returns the first.
// Two digits a step from the table: the division by 100 is a multiplication, and the loop runs
// half as often as one digit a step.
template <class Char>
inline Char* format_decimal(Char* end, uint32_t magnitude, bool negative) {
  Char* p = end;
  if (magnitude >= 10000) {
    // The last four digits apart from the rest, so that their two pairs do not wait for the
    // divisions of the leading digits: one chain of divisions per half instead of one for all.
    const uint32_t low = magnitude % 10000;
    magnitude /= 10000;
    put_pair(p - 2, low % 100);
    put_pair(p - 4, low / 100);
    p -= 4;
  }
  while (magnitude >= 100) {
    p -= 2;
    put_pair(p, magnitude % 100);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    p -= 2;
    put_pair(p, magnitude);
  } else {
    *--p = static_cast<Char>('0' + magnitude);
  }
  if (negative) *--p = static_cast<Char>('-');
  return p;
}

// Digits and the sign are ASCII in every code page, so they need no conversion: where they fit,
// they are formatted straight into the buffer.
[[gnu::always_inline]] inline void write_decimal(int32_t width, TEXTREC& file, uint32_t magnitude, bool negative) {
  if (!may_write(file)) return;
  const int32_t length = decimal_length(magnitude, negative);
  leading_blanks(file, width, length);
  if (file.BUFSIZE - file.BUFPOS >= length) {
    format_decimal(file.BUFPTR + file.BUFPOS + length, magnitude, negative);
    file.BUFPOS += length;
    return;
  }
  char text[12];
  format_decimal(text + length, magnitude, negative);
  write_ascii(file, text, length);
}

// 8-bit text as wide characters for one write: ASCII widened on the stack as it stands, any other
// text through the manager's move.
class WideText {
 public:
  WideText(const char* text, int32_t length) {
    if (length <= 0) return;
    if (length <= capacity && ansi2wide_keeps_ascii() && is_ascii(text, length)) {
      for (int32_t i = 0; i < length; ++i) stack_[i] = static_cast<unsigned char>(text[i]);
      set(stack_, length);
      return;
    }
    WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC(text, heap_, length);
    set(heap_.data(), heap_.length());
  }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  const char16_t* data() const { return data_; }
  int32_t length() const { return length_; }
  bool empty() const { return length_ == 0; }

 private:
  static constexpr int32_t capacity = 255;
  void set(const char16_t* data, int32_t length) {
    data_ = data;
    length_ = length;
  }
  char16_t stack_[capacity];
  WideString heap_;
  const char16_t* data_ = nullptr;
  int32_t length_ = 0;
};

}  // namespace

void write_text_shortstr(int32_t width, TEXTREC& file, const ShortString& text) {
  if (!may_write(file)) return;
  leading_blanks(file, width, text.LEN);
  if (text.LEN == 0) return;
  with_cleanup_frame([&] {
    WideText wide(text.TEXT, text.LEN);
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
    WideText wide(characters, length);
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
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  write_decimal(width, file, magnitude, value < 0);
}

void write_text_uint(int32_t width, TEXTREC& file, uint32_t value) { write_decimal(width, file, value, false); }

void write_text_char(int32_t width, TEXTREC& file, char character) {
  if (!mode_allows(char_output_mode_error(file))) return;
  if (width > 1) write_blanks(file, width - 1);
  if (file.BUFPOS >= file.BUFSIZE) file.INOUTFUNC(file);
  if (static_cast<unsigned char>(character) < 0x80 && ansi2wide_keeps_ascii()) {
    file.BUFPTR[file.BUFPOS++] = static_cast<char16_t>(character);
    return;
  }
  with_cleanup_frame([&] {
    WideText wide(&character, 1);
    if (INOUTRES != 0) return;  // the system refused the conversion: nothing is stored
    // A byte that converts to nothing (a lone lead byte of a multi-byte code page) is kept
    // visible as the replacement character rather than dropped.
    file.BUFPTR[file.BUFPOS] = wide.empty() ? u'\uFFFD' : wide.data()[0];
    file.BUFPOS += 1;
  });
}

void writeln_end(TEXTREC& file) {
  if (!may_write(file)) return;
  const int32_t length = LINEEND_LENGTH(file);
  if (file.BUFSIZE - file.BUFPOS >= length) {
    // The one to three units where they fit, each stored as it is.
    char16_t* to = file.BUFPTR + file.BUFPOS;
    to[0] = file.LINEEND[0];
    if (length > 1) to[1] = file.LINEEND[1];
    if (length > 2) to[2] = file.LINEEND[2];
    file.BUFPOS += length;
  } else {
    write_buffer(file, file.LINEEND, length);
  }
  if (file.FLUSHFUNC) file.FLUSHFUNC(file);
}

}  // namespace paramlab
