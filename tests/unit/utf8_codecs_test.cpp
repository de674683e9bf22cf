// The runtime's UTF-8 codec beside the layer's: one table, a column for each, every difference named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/utf8.h"
#include "rtl/sysfile/utf8.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct RuntimeRead {
  std::u16string units;
  uint32_t consumed;
};

RuntimeRead runtime_decode(const Bytes& in) {
  std::u16string out(64, u'\0');
  uint32_t consumed = 0;
  uint32_t n = paramlab::UTF8TOUNICODE(out.data(), 64, in.data(), static_cast<uint32_t>(in.size()), consumed);
  out.resize(n);
  return {out, consumed};
}

Bytes runtime_encode(const std::u16string& units) {
  Bytes out(4 * units.size());
  out.resize(paramlab::UNICODETOUTF8(out.data(), static_cast<uint32_t>(out.size()), units.data(),
                                     static_cast<uint32_t>(units.size())));
  return out;
}

struct LayerRead {
  std::u16string units;
  size_t consumed;
};

LayerRead layer_decode(const Bytes& in, bool at_end) {
  std::u16string out;
  auto decoded = posix_layer::utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(in.data()), in.size()),
                                            at_end, out);
  return {out, decoded.consumed};
}

Bytes layer_encode(const std::u16string& units) {
  std::string out;
  posix_layer::utf16_to_utf8(units, out);
  return Bytes(out.begin(), out.end());
}

// The layer's form into a buffer, which the console writes from: three bytes a unit.
Bytes layer_encode_into(const std::u16string& units) {
  std::string out(3 * units.size(), '\0');
  out.resize(posix_layer::utf16_to_utf8(units, out.data(), out.size()));
  return Bytes(out.begin(), out.end());
}

constexpr char16_t R = 0xFFFD;

TEST(Utf8Codecs, ReadingTable) {
  const struct {
    const char* what;
    Bytes in;
    std::u16string runtime;  // UTF8TOUNICODE
    uint32_t runtime_consumed;
    std::u16string layer;      // utf8_to_utf16 at the end of the text
    std::u16string layer_cut;  // utf8_to_utf16 with more bytes to come
    size_t layer_cut_consumed;
  } cases[] = {
      // The same in both.
      {"a four-byte form", {0xF0, 0x9F, 0x98, 0x80}, u"\xD83D\xDE00", 4, u"\xD83D\xDE00", u"\xD83D\xDE00", 4},
      {"an overlong form", {0xC0, 0x80, 'a'}, {R, R, u'a'}, 3, {R, R, u'a'}, {R, R, u'a'}, 3},
      {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, {R, R, R, R}, 4, {R, R, R, R}, {R, R, R, R}, 4},
      {"a lone continuation byte", {'a', 0x80, 'b'}, {u'a', R, u'b'}, 3, {u'a', R, u'b'}, {u'a', R, u'b'}, 3},
      {"a sequence broken off amid the text", {0xE2, 0x82, 'a'}, {R, u'a'}, 3, {R, u'a'}, {R, u'a'}, 3},
      // Differences. The runtime reads the three-byte form of a surrogate, which files written by
      // older versions hold; the layer takes well-formed UTF-8 only.
      {"a lone surrogate's three-byte form", {0xED, 0xA0, 0x80}, u"\xD800", 3, {R, R, R}, {R, R, R}, 3},
      {"the six-byte form of a pair",
       {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80},
       u"\xD83D\xDE00",
       6,
       {R, R, R, R, R, R},
       {R, R, R, R, R, R},
       6},
      // A sequence cut off by the end of the bytes: the runtime always leaves it for the next read;
      // the layer does so only when more is to come, and at the end of the text it is one U+FFFD.
      {"a sequence cut off at the end", {'a', 0xE2, 0x82}, u"a", 1, {u'a', R}, u"a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RuntimeRead runtime = runtime_decode(c.in);
    EXPECT_EQ(runtime.units, c.runtime);
    EXPECT_EQ(runtime.consumed, c.runtime_consumed);
    LayerRead whole = layer_decode(c.in, true);
    EXPECT_EQ(whole.units, c.layer);
    EXPECT_EQ(whole.consumed, c.in.size());
    LayerRead cut = layer_decode(c.in, false);
    EXPECT_EQ(cut.units, c.layer_cut);
    EXPECT_EQ(cut.consumed, c.layer_cut_consumed);
  }
}

TEST(Utf8Codecs, WritingTable) {
  const struct {
    const char* what;
    std::u16string in;
    Bytes runtime;  // UNICODETOUTF8
    Bytes layer;    // utf16_to_utf8, into a string and into a buffer
  } cases[] = {
      // The same in both.
      {"one to three bytes",
       u"a\u00E9\u20AC",
       {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC},
       {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
      {"a pair", u"\xD83D\xDE00", {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
      // Differences. A lone surrogate keeps its three-byte form in the runtime, which reads it
      // back; the layer writes U+FFFD, as what it writes goes to other programs and file names.
      {"a lone high surrogate", u"\xD800z", {0xED, 0xA0, 0x80, 'z'}, {0xEF, 0xBF, 0xBD, 'z'}},
      {"a lone low surrogate", u"\xDC00", {0xED, 0xB0, 0x80}, {0xEF, 0xBF, 0xBD}},
      {"a pair in the wrong order",
       u"\xDE00\xD83D",
       {0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD},
       {0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(runtime_encode(c.in), c.runtime);
    EXPECT_EQ(layer_encode(c.in), c.layer);
    EXPECT_EQ(layer_encode_into(c.in), c.layer);
  }
}

}  // namespace
