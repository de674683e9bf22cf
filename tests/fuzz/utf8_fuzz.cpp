// Fuzz target: the UTF-8 decoder and encoder — bounds, what is consumed, reads cut anywhere, round trips.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "sysfile/utf8.h"

using namespace paramlab;

namespace {

[[noreturn]] void fail(const char* what, size_t a, size_t b) {
  std::fprintf(stderr, "%s (%zu, %zu)\n", what, a, b);
  std::abort();
}

// Decodes into a buffer of exactly capacity units, so that a write past it is caught.
std::vector<char16_t> decode(const uint8_t* bytes, uint32_t count, uint32_t capacity, uint32_t& consumed) {
  std::unique_ptr<char16_t[]> dest(new char16_t[capacity ? capacity : 1]);
  consumed = 0xDEADBEEF;
  const uint32_t n = UTF8TOUNICODE(dest.get(), capacity, bytes, count, consumed);
  if (n > capacity) fail("more units than the capacity", n, capacity);
  if (consumed > count) fail("more bytes consumed than given", consumed, count);
  if (n == 0 && consumed != 0) fail("bytes consumed for nothing", consumed, 0);
  return std::vector<char16_t>(dest.get(), dest.get() + n);
}

// The bytes as a stream of reads: each read gets what the last left over plus a piece of the
// stream, and a capacity of 2 to 300 units. Cut anywhere, the reads give what one read of it all gives.
void check_cut_reads(const uint8_t* data, uint32_t size, const uint8_t* cuts, uint32_t cut_count) {
  uint32_t whole_consumed = 0;
  const std::vector<char16_t> whole = decode(data, size, size + 1, whole_consumed);
  const uint32_t tail = utf8_incomplete_tail(data, size);
  if (whole_consumed != size - tail) fail("a whole read leaves other than the cut-off tail", whole_consumed, tail);

  std::vector<char16_t> pieces;
  std::vector<uint8_t> pending;
  uint32_t next = 0;
  for (uint32_t k = 0; next < size || !pending.empty(); ++k) {
    const uint8_t c = cut_count ? cuts[k % cut_count] : 255;
    const uint32_t take = std::min<uint32_t>(size - next, 1u + c % 16u * (c >> 4 ? 1u : 17u));
    pending.insert(pending.end(), data + next, data + next + take);
    next += take;
    const uint32_t capacity = 2 + (c * 7u) % 299u;
    uint32_t consumed = 0;
    const std::vector<char16_t> got = decode(pending.data(), static_cast<uint32_t>(pending.size()), capacity, consumed);
    pieces.insert(pieces.end(), got.begin(), got.end());
    pending.erase(pending.begin(), pending.begin() + consumed);
    if (next == size && consumed == 0) break;  // nothing more will come: the rest is the cut-off tail
  }
  if (pieces != whole) fail("cut reads differ from one read", pieces.size(), whole.size());
  if (pending.size() != tail) fail("cut reads leave another tail", pending.size(), tail);
}

// Any sequence of UTF-16 units, surrogates alone or paired, goes out and comes back unchanged;
// a short destination takes whole characters only.
void check_round_trip(const uint8_t* data, uint32_t size) {
  std::vector<char16_t> units;
  for (uint32_t k = 0; k + 1 < size; k += 2) units.push_back(static_cast<char16_t>(data[k] | data[k + 1] << 8));
  const uint32_t count = static_cast<uint32_t>(units.size());
  std::vector<uint8_t> bytes(3 * count + 1);
  const uint32_t written = UNICODETOUTF8(bytes.data(), 3 * count, units.data(), count);
  if (written > 3 * count) fail("encoder wrote past its room", written, 3 * count);
  uint32_t consumed = 0;
  const std::vector<char16_t> back = decode(bytes.data(), written, count, consumed);
  if (consumed != written || back != units) fail("round trip changed the text", back.size(), units.size());

  const uint32_t room = size ? data[0] % (written + 1) : 0;
  std::unique_ptr<uint8_t[]> short_dest(new uint8_t[room ? room : 1]);
  const uint32_t part = UNICODETOUTF8(short_dest.get(), room, units.data(), count);
  if (part > room) fail("encoder wrote past a short room", part, room);
  if (!std::equal(short_dest.get(), short_dest.get() + part, bytes.data())) fail("short room is no prefix", part, room);
  if (part < written && room - part >= 4) fail("encoder stopped with room left", part, room);
  uint32_t part_consumed = 0;
  decode(short_dest.get(), part, count, part_consumed);
  if (part_consumed != part) fail("a short room ends inside a character", part_consumed, part);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return -1;
  const uint32_t n = static_cast<uint32_t>(size);
  // The first quarter steers where the reads are cut; all of it is the byte stream.
  check_cut_reads(data, n, data, n / 4);
  check_round_trip(data, n);
  uint32_t consumed = 0;
  decode(nullptr, n, 8, consumed);
  return 0;
}
