// Benchmarks of the text path: writing integers and lines, the UTF-8 form, reading numbers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sysfile/utf8.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

namespace paramlab {
namespace {

void discard(TEXTREC& f) { f.BUFPOS = 0; }

struct Bound {
  Bound() {
    LOADUNICODEAPI();
    INITWIDESTRINGMANAGER();
    INITWIN32WIDESTRINGS();
  }
};
TEXTREC& sink() {
  static const Bound bound;
  static TEXTREC f;
  ASSIGN(f, "");
  f.MODE = FMOUTPUT;
  f.INOUTFUNC = discard;
  f.FLUSHFUNC = discard;
  return f;
}

void BM_WriteLineOfLarger(benchmark::State& state) {
  TEXTREC& f = sink();
  for (auto _ : state) {
    write_text_char_array(0, f, "Didesnis: ", 9, true);
    write_text_sint(4, f, 12);
    writeln_end(f);
  }
}
BENCHMARK(BM_WriteLineOfLarger);

// The body of the whole-process benchmark: an integer and a line end, the buffer dropped when full.
void BM_WriteIntegerLines(benchmark::State& state) {
  TEXTREC& f = sink();
  int32_t value = -5000000;
  for (auto _ : state) {
    write_text_sint(0, f, value++);
    writeln_end(f);
  }
}
BENCHMARK(BM_WriteIntegerLines);

// The same as the whole-process body writes it to a file: each call checked, no flush per line.
void BM_WriteIntegerLinesChecked(benchmark::State& state) {
  TEXTREC& f = sink();
  f.FLUSHFUNC = nullptr;
  int32_t value = -5000000;
  for (auto _ : state) {
    write_text_sint(0, f, value++);
    io_check();
    writeln_end(f);
    io_check();
  }
}
BENCHMARK(BM_WriteIntegerLinesChecked);

void BM_Utf8Encode(benchmark::State& state) {
  std::u16string units(256, u'\u0105');
  std::vector<uint8_t> out(768);
  for (auto _ : state) benchmark::DoNotOptimize(UNICODETOUTF8(out.data(), 768, units.data(), 256));
  state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Utf8Encode);

// The common text, ASCII: a byte a unit each way.
void BM_Utf8EncodeAscii(benchmark::State& state) {
  std::u16string units(256, u'7');
  std::vector<uint8_t> out(768);
  for (auto _ : state) benchmark::DoNotOptimize(UNICODETOUTF8(out.data(), 768, units.data(), 256));
  state.SetBytesProcessed(state.iterations() * 512);
}
BENCHMARK(BM_Utf8EncodeAscii);

void BM_Utf8DecodeAscii(benchmark::State& state) {
  std::vector<uint8_t> in(256, '7');
  std::u16string out(256, u'\0');
  uint32_t consumed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(UTF8TOUNICODE(out.data(), 256, in.data(), 256, consumed));
  state.SetBytesProcessed(state.iterations() * 256);
}
BENCHMARK(BM_Utf8DecodeAscii);

void BM_Utf8Decode(benchmark::State& state) {
  std::vector<uint8_t> in(768);
  for (size_t i = 0; i < in.size(); i += 3) in[i] = 0xE2, in[i + 1] = 0x82, in[i + 2] = 0xAC;
  std::u16string out(256, u'\0');
  uint32_t consumed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(UTF8TOUNICODE(out.data(), 256, in.data(), 768, consumed));
  state.SetBytesProcessed(state.iterations() * 768);
}
BENCHMARK(BM_Utf8Decode);

// Reads integers from an input record that refill hands its text, one a benchmark step.
void read_integers(benchmark::State& state, TEXTPROC refill) {
  static TEXTREC f;
  ASSIGN(f, "");
  f.MODE = FMINPUT;
  f.INOUTFUNC = refill;
  int32_t L = 0;
  for (auto _ : state) {
    read_text_sint(f, L);
    benchmark::DoNotOptimize(L);
  }
}

void refill_numbers(TEXTREC& f) {
  static const std::u16string line = u"  12345 -678 $1F\r\n";
  std::copy(line.begin(), line.end(), f.BUFPTR);
  f.BUFPOS = 0;
  f.BUFEND = static_cast<int32_t>(line.size());
}

void BM_ReadNumbers(benchmark::State& state) {
  sink();
  read_integers(state, refill_numbers);
}
BENCHMARK(BM_ReadNumbers);

// Integers one a line with CR LF, handed over 256 units at a time as a file read delivers them:
// argument 0, consecutive values from -5000000 as the whole-process benchmark reads them; 1, values
// spread over the same range, so that signs and digit counts change from line to line; 2, values
// spread over -999999999 to 999999999, most of them of nine digits.
struct IntegerLines {
  std::u16string text;
  size_t next = 0;
};
IntegerLines integer_lines;

void refill_integer_lines(TEXTREC& f) {
  IntegerLines& in = integer_lines;
  if (in.next == in.text.size()) in.next = 0;
  const size_t n = std::min<size_t>(256, in.text.size() - in.next);
  std::copy_n(in.text.data() + in.next, n, f.BUFPTR);
  in.next += n;
  f.BUFPOS = 0;
  f.BUFEND = static_cast<int32_t>(n);
}

void BM_ReadIntegerLines(benchmark::State& state) {
  sink();
  integer_lines = {};
  for (int32_t i = 0; i < 65536; ++i) {
    const int32_t value = state.range(0) == 0   ? i - 5000000
                          : state.range(0) == 1 ? (i * 7919) % 10000000 - 5000000
                                                : static_cast<int32_t>(int64_t{i} * 104729 % 1999999999 - 999999999);
    const std::string digits = std::to_string(value) + "\r\n";
    integer_lines.text.append(digits.begin(), digits.end());
  }
  read_integers(state, refill_integer_lines);
}
BENCHMARK(BM_ReadIntegerLines)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace paramlab
