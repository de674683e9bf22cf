// Writing values to text files: strings, character arrays, characters and integers, and line ends.
#include <cstring>

#include "error_numbers.h"
#include "system/cleanup.h"
#include "text.h"
#include "text_mode.h"
#include "unicode/ascii.h"
#include "unicode/widestr.h"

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

// For each bit length of a value (its highest set bit, 0 for the values 0 and 1), a step whose sum
// with any value of that length has its number of decimal digits in the upper 32 bits: the digits
// of the length's smallest value, plus one more carried in exactly from the next power of ten on.
struct DigitCountSteps {
  uint64_t at[32];
  constexpr DigitCountSteps() : at() {
    for (int bit = 0; bit < 32; ++bit) {
      const uint64_t smallest = uint64_t{1} << bit;
      uint64_t digits = 1;
      uint64_t power = 10;
      for (; power <= smallest; power *= 10) ++digits;
      at[bit] = digits << 32;
      if (power < 2 * smallest) at[bit] += (uint64_t{1} << 32) - power;
    }
  }
};
constexpr DigitCountSteps digit_count_steps{};

// The number of decimal digits of a value: one look-up and one addition.
inline int32_t decimal_digits(uint32_t value) {
  return static_cast<int32_t>((value + digit_count_steps.at[31 - __builtin_clz(value | 1)]) >> 32);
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
// they are formatted straight into the buffer. This is the way of a field that needs blanks or
// does not fit, and of a write that sets or finds a code (kept out of the callers' common case).
[[gnu::noinline, gnu::cold]] void write_decimal_field(int32_t width, TEXTREC& file, uint32_t magnitude, bool negative) {
  if (!may_write(file)) return;
  const int32_t length = decimal_digits(magnitude) + (negative ? 1 : 0);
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

// A value in its field: straight into the buffer in the common case (an output file with no
// code pending and room for the whole field), else by the general way.
[[gnu::always_inline]] inline void write_decimal(int32_t width, TEXTREC& file, uint32_t magnitude, bool negative) {
  const int32_t length = decimal_digits(magnitude) + (negative ? 1 : 0);
  const int32_t field = width > length ? width : length;
  if (((file.MODE ^ FMOUTPUT) | INOUTRES()) == 0 && field <= file.BUFSIZE - file.BUFPOS) [[likely]] {
    char16_t* to = file.BUFPTR + file.BUFPOS;
    for (int32_t i = length; i < field; ++i) *to++ = u' ';
    format_decimal(to + length, magnitude, negative);
    file.BUFPOS += field;
    return;
  }
  write_decimal_field(width, file, magnitude, negative);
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
    if (INOUTRES() != 0) return;  // the system refused the conversion: nothing is stored
    // A byte that converts to nothing (a lone lead byte of a multi-byte code page) is kept
    // visible as the replacement character rather than dropped.
    file.BUFPTR[file.BUFPOS] = wide.empty() ? u'\uFFFD' : wide.data()[0];
    file.BUFPOS += 1;
  });
}

namespace {

// The line end by the general way: a code to find or set, a buffer without room for it.
[[gnu::noinline, gnu::cold]] void writeln_end_by_parts(TEXTREC& file) {
  if (!may_write(file)) return;
  write_buffer(file, file.LINEEND, LINEEND_LENGTH(file));
  if (file.FLUSHFUNC) file.FLUSHFUNC(file);
}

}  // namespace

void writeln_end(TEXTREC& file) {
  if (((file.MODE ^ FMOUTPUT) | INOUTRES()) != 0 || file.BUFSIZE - file.BUFPOS < 3) [[unlikely]] {
    writeln_end_by_parts(file);
    return;
  }
  // All three units of LINEEND, each as it is: those past the line end lie in the buffer's free
  // part, where nothing reads them.
  std::memcpy(file.BUFPTR + file.BUFPOS, file.LINEEND, 3 * sizeof(char16_t));
  file.BUFPOS += LINEEND_LENGTH(file);
  if (file.FLUSHFUNC) file.FLUSHFUNC(file);
}

}  // namespace paramlab
