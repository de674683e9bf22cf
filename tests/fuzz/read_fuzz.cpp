// Fuzz target: read_text_sint and readln_end over any stream of units, cut into reads of any size,
// against a model that reads the whole stream at once.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "error_numbers.h"
#include "number_oracle.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

using namespace paramlab;

namespace {

// The device: the stream delivered in reads of the sizes the input chose (1 to 256 units).
struct Device {
  std::vector<char16_t> units;
  std::vector<uint16_t> sizes;
  size_t next = 0;
  size_t reads = 0;
};
Device device;

void deliver(TEXTREC& f) {
  f.BUFPOS = 0;
  f.BUFEND = 0;
  if (device.next >= device.units.size()) return;
  const size_t size = device.sizes.empty() ? 256 : device.sizes[device.reads % device.sizes.size()];
  const size_t n = std::min(size, device.units.size() - device.next);
  std::copy(device.units.begin() + device.next, device.units.begin() + device.next + n, f.BUFPTR);
  f.BUFEND = static_cast<int32_t>(n);
  device.next += n;
  device.reads += 1;
}

// The model: a position in the whole stream.
struct Model {
  const std::vector<char16_t>& u;
  size_t p = 0;
  bool at_end() const { return p >= u.size() || u[p] == 26; }

  // The number read and its result code.
  std::pair<int32_t, uint16_t> read() {
    while (!at_end() && u[p] <= 32) ++p;
    if (at_end()) return {0, 0};
    const size_t first = p;
    while (p < u.size() && u[p] > 32 && p - first < 255) ++p;
    const fuzz::NumberVerdict v = fuzz::model_number(fuzz::narrow_token(u.data() + first, p - first), 4);
    return {v.value, v.code ? io_result::invalid_numeric_format : uint16_t{0}};
  }

  void readln() {
    if (at_end()) return;
    for (;;) {
      const char16_t c = u[p++];
      if (c == u'\n' || at_end()) return;
      if (c == u'\r') {
        if (u[p] == u'\n') ++p;
        return;
      }
    }
  }
};

[[noreturn]] void fail(const char* what, size_t step, long got, long want) {
  std::fprintf(stderr, "step %zu: %s: got %ld, model %ld\n", step, what, got, want);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  LOADUNICODEAPI();
  INITWIDESTRINGMANAGER();
  INITWIN32WIDESTRINGS();
  return 0;
}

// Input: a header byte h, then h bytes of steering (read sizes and the order of reads and line
// skips), then the stream: each byte a unit, except that 0xFF takes the next two bytes as one unit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return -1;
  const size_t header = std::min<size_t>(data[0], size - 1);
  const uint8_t* steer = data + 1;
  device = Device{};
  for (size_t k = 0; k < header; ++k) device.sizes.push_back(static_cast<uint16_t>(1 + steer[k]));
  for (size_t k = 1 + header; k < size; ++k) {
    if (data[k] == 0xFF && k + 2 < size) {
      device.units.push_back(static_cast<char16_t>(data[k + 1] | data[k + 2] << 8));
      k += 2;
    } else {
      device.units.push_back(data[k]);
    }
  }

  TEXTREC f{};
  ASSIGN(f, "");
  f.MODE = FMINPUT;
  f.INOUTFUNC = deliver;
  Model model{device.units};
  const size_t steps = device.units.size() + 2;
  for (size_t step = 0; step < steps; ++step) {
    const bool skip_line = header && (steer[step % header] & 0x80);
    INOUTRES() = 0;
    if (skip_line) {
      readln_end(f);
      model.readln();
      if (INOUTRES() != 0) fail("readln_end result", step, INOUTRES(), 0);
    } else {
      int32_t value = -99;
      read_text_sint(f, value);
      const auto [want, want_res] = model.read();
      if (INOUTRES() != want_res) fail("read_text_sint result", step, INOUTRES(), want_res);
      if (value != want) fail("read_text_sint value", step, value, want);
    }
    // The buffer position agrees with the model's position in the stream.
    const size_t consumed = device.next - static_cast<size_t>(f.BUFEND - f.BUFPOS);
    if (consumed != model.p) fail("position", step, static_cast<long>(consumed), static_cast<long>(model.p));
    if (f.BUFPOS < 0 || f.BUFPOS > f.BUFEND || f.BUFEND > f.BUFSIZE) fail("buffer bounds", step, f.BUFPOS, f.BUFEND);
  }
  INOUTRES() = 0;
  return 0;
}
