// Reading untrusted bytes: a cursor that checks every read against the bytes it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace paramlab {

// A bounded reader: past the end it yields zeros and stays at the end, so no loop outlives it.
class Cursor {
 public:
  Cursor() = default;
  Cursor(const uint8_t* begin, size_t size) : p_(begin), end_(begin + size) {}

  bool ok() const { return ok_; }
  bool at_end() const { return p_ >= end_; }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* here() const { return p_; }

  bool skip(uint64_t n) {
    if (!ok_ || n > left()) return fail();
    p_ += n;
    return true;
  }
  uint64_t fixed(unsigned size) {  // little-endian, size of 1 to 8 bytes
    if (!ok_ || size > 8 || size > left()) return fail();
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += size;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
  uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
  uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
  uint64_t uleb() {
    uint64_t v = 0;
    for (unsigned shift = 0; ok_; shift += 7) {
      if (at_end() || shift > 63) return fail();
      uint8_t b = *p_++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return 0;
  }
  int64_t sleb() {
    uint64_t v = 0;
    unsigned shift = 0;
    uint8_t b = 0;
    do {
      if (!ok_ || at_end() || shift > 63) return static_cast<int64_t>(fail());
      b = *p_++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      shift += 7;
    } while (b & 0x80);
    if (shift < 64 && (b & 0x40)) v |= ~uint64_t{0} << shift;
    return static_cast<int64_t>(v);
  }
  // A zero-terminated string that ends inside the bytes.
  std::string_view cstr() {
    if (!ok_) return {};
    const void* nul = std::memchr(p_, 0, left());
    if (!nul) return fail(), std::string_view();
    std::string_view s(reinterpret_cast<const char*>(p_), static_cast<const uint8_t*>(nul) - p_);
    p_ += s.size() + 1;
    return s;
  }

 private:
  uint64_t fail() {
    ok_ = false;
    p_ = end_;
    return 0;
  }
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool ok_ = true;
};

struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The string at offset of a string section, or empty when it does not end inside the section.
inline std::string_view string_at(Bytes section, uint64_t offset) {
  if (offset >= section.size) return {};
  Cursor c(section.data + offset, section.size - offset);
  return c.cstr();
}

}  // namespace paramlab
