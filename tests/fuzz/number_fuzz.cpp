// Fuzz target: the number syntax (val_sint, INITVAL, val_sint_wide) against the independent model.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "number_oracle.h"
#include "text/text.h"
#include "text/text_readnum.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

using namespace paramlab;

namespace {

// Aborting makes the fuzzer keep the input as a crash. The length is passed to the format because
// a string_view need not end in a zero byte.
[[noreturn]] void mismatch(const char* what, std::string_view s, int dest, long got, long want) {
  std::fprintf(stderr, "%s differs for \"%.*s\" (size %d): got %ld, model %ld\n", what, static_cast<int>(s.size()),
               s.data(), dest, got, want);
  std::abort();
}

void check_narrow(std::string_view s, int dest) {
  ShortString text;
  text.assign(s.data(), s.size());
  // No verdict of the model has code -7, so a call that leaves the code unset shows up as a
  // mismatch.
  int32_t code = -7;
  const int32_t value = val_sint(dest, text, code);
  const fuzz::NumberVerdict want = fuzz::model_number(s, dest);
  if (code != want.code) mismatch("CODE", s, dest, code, want.code);
  if (value != want.value) mismatch("value", s, dest, value, want.value);

  // Base 0 is likewise none the model returns, and true differs from the model for every text
  // without a minus sign.
  bool negative = true;
  uint8_t base = 0;
  const int32_t start = INITVAL(text, negative, base);
  // The start may lie one past the end, where no digit is left: for "$" positions 1 and 2 are
  // allowed.
  if (start < 1 || start > static_cast<int32_t>(s.size()) + 1) mismatch("INITVAL position", s, dest, start, 1);
  // Sign and base are compared for rejected texts too, since the model fills them in with every
  // verdict.
  if (negative != want.minus) mismatch("INITVAL sign", s, dest, negative, want.minus);
  if (base != want.base) mismatch("INITVAL base", s, dest, base, want.base);
}

// A wide token, narrowed as the platform's 8-bit code page gives it (fuzz::narrow_token).
void check_wide(const char16_t* units, int32_t count) {
  const std::string model_text = fuzz::narrow_token(units, static_cast<size_t>(count));
  int32_t code = -7;
  const int32_t value = val_sint_wide(4, units, count, code);
  const fuzz::NumberVerdict want = fuzz::model_number(model_text, 4);
  if (code != want.code) mismatch("wide CODE", model_text, 4, code, want.code);
  if (value != want.value) mismatch("wide value", model_text, 4, value, want.value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LOADUNICODEAPI();
  INITWIDESTRINGMANAGER();
  INITWIN32WIDESTRINGS();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 511 bytes suffice for 255 units and one odd byte; -1 keeps longer inputs out of the corpus.
  if (size > 511) return -1;
  const std::string_view s(reinterpret_cast<const char*>(data), size > 255 ? 255 : size);
  // The size changes the value of a prefixed number: $FF is -1 for one byte but 255 for two or
  // four.
  for (int dest : {1, 2, 4}) check_narrow(s, dest);
  // The same bytes as 16-bit units (pairs of bytes), a token of at most 255 units.
  char16_t units[255];
  int32_t count = 0;
  // The low byte comes first, and an odd last byte is dropped: five bytes make two units.
  for (size_t k = 0; k + 1 < size && count < 255; k += 2)
    units[count++] = static_cast<char16_t>(data[k] | (data[k + 1] << 8));
  check_wide(units, count);
  return 0;
}
