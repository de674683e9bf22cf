// Blind mutations for the replay driver: a fixed generator (splitmix64) and a handful of edits.
#include "replay_mutate.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace paramlab::replay {

namespace {

// splitmix64: the same numbers from the same state on every compiler and library, which the
// standard's distributions do not promise.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1 (n > 0).
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

// Pieces of the targets' syntaxes: number prefixes and signs, blanks, line ends, Ctrl+Z, UTF-8
// sequences (a lead without its tail, an encoded surrogate, a four-byte character, an overlong
// form), UTF-16 surrogates as byte pairs (either order), the device names, and the magic numbers
// and section names of executables.
constexpr std::string_view tokens[] = {
    "$", "%", "&", "0x", "0X", "-", "+", " ", "\t", "\r\n", "\n", "\r", "\x1A", "2147483647",
    "2147483648", "-2147483648", "4294967295", "$FFFFFFFF", "00000000000", "\xC3", "\xE2\x82",
    "\xED\xA0\x80", "\xED\xBF\xBF", "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80", "\xC0\x80", "\xFF",
    std::string_view("\x3D\xD8\x00\xDE", 4), std::string_view("\x00\xDC", 2), std::string_view("\x00\xD8", 2),
    std::string_view("\x12\xFF", 2), "NUL", "AUX", "COM1", "CON", "LPT1", "PRN", ".txt", ".",
    "MZ", std::string_view("PE\0\0", 4), ".debug_line", ".debug_info", ".text", "\x7F" "ELF",
};

constexpr uint64_t interesting[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                                    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFFull};

void put_le(Bytes& b, size_t at, uint64_t value, size_t width) {
  for (size_t k = 0; k < width && at + k < b.size(); ++k) b[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

uint64_t get_le(const Bytes& b, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t k = 0; k < width && at + k < b.size(); ++k) value |= static_cast<uint64_t>(b[at + k]) << (8 * k);
  return value;
}

void insert(Bytes& b, size_t at, const uint8_t* data, size_t count) { b.insert(b.begin() + at, data, data + count); }

void edit(Bytes& b, const std::vector<Bytes>& corpus, Random& r) {
  const size_t size = b.size();
  const size_t at = size ? r.below(size) : 0;
  const size_t width = size_t{1} << r.below(4);  // 1, 2, 4 or 8 bytes
  switch (r.below(12)) {
    case 0:  // one bit
      if (size) b[at] ^= static_cast<uint8_t>(1u << r.below(8));
      break;
    case 1:  // one byte, any value
      if (size) b[at] = static_cast<uint8_t>(r.next());
      break;
    case 2:  // an interesting value, little-endian
      put_le(b, at, interesting[r.below(std::size(interesting))], width);
      break;
    case 3: {  // a value moved by a little
      const uint64_t delta = 1 + r.below(16);
      const uint64_t v = get_le(b, at, width);
      put_le(b, at, r.below(2) ? v + delta : v - delta, width);
      break;
    }
    case 4: {  // random bytes inserted
      uint8_t fresh[16];
      const size_t n = 1 + r.below(sizeof fresh);
      for (size_t k = 0; k < n; ++k) fresh[k] = static_cast<uint8_t>(r.next());
      insert(b, size ? r.below(size + 1) : 0, fresh, n);
      break;
    }
    case 5:  // a range erased
      if (size) b.erase(b.begin() + at, b.begin() + at + 1 + r.below(std::min<size_t>(size - at, 64)));
      break;
    case 6:  // a piece of the input copied over another place of it
      if (size > 1) {
        const size_t from = r.below(size), n = 1 + r.below(std::min<size_t>(size - from, 64));
        const size_t to = r.below(size - n + 1);
        std::memmove(b.data() + to, b.data() + from, n);
      }
      break;
    case 7:  // a piece of the input inserted again
      if (size) {
        const size_t n = 1 + r.below(std::min<size_t>(size - at, 64));
        const Bytes piece(b.begin() + at, b.begin() + at + n);
        insert(b, r.below(size + 1), piece.data(), n);
      }
      break;
    case 8: {  // a piece of another corpus input, over this one or inserted
      const Bytes& other = corpus[r.below(corpus.size())];
      if (other.empty()) break;
      const size_t from = r.below(other.size()), n = 1 + r.below(std::min<size_t>(other.size() - from, 128));
      if (r.below(2) && size >= n) std::memcpy(b.data() + r.below(size - n + 1), other.data() + from, n);
      else insert(b, size ? r.below(size + 1) : 0, other.data() + from, n);
      break;
    }
    case 9:  // cut short
      if (size) b.resize(r.below(size));
      break;
    case 10: {  // a token
      const std::string_view t = tokens[r.below(std::size(tokens))];
      insert(b, size ? r.below(size + 1) : 0, reinterpret_cast<const uint8_t*>(t.data()), t.size());
      break;
    }
    default:  // a byte of the ASCII digits, letters and blanks the syntaxes read
      if (size) b[at] = static_cast<uint8_t>(" \t09afAFxX$%&+-\r\n"[r.below(17)]);
      break;
  }
}

}  // namespace

Bytes mutation(const std::vector<Bytes>& corpus, uint64_t seed, uint64_t number, size_t max_size) {
  Random r{seed * 0xD1B54A32D192ED03ull + number};
  r.next();
  static const std::vector<Bytes> nothing{Bytes{}};
  const std::vector<Bytes>& pool = corpus.empty() ? nothing : corpus;
  Bytes b = pool[r.below(pool.size())];
  const size_t edits = 1 + r.below(8);
  for (size_t k = 0; k < edits; ++k) edit(b, pool, r);
  if (b.size() > max_size) b.resize(max_size);
  return b;
}

}  // namespace paramlab::replay
