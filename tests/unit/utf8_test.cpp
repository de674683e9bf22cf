// The UTF-8 byte form: the encoder's and decoder's table, replacement of ill-formed bytes, cut-off sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtl_env.h"
#include "unicode/ascii.h"

namespace paramlab {
namespace {

using testing::bytes;

// Drives UNICODETOUTF8 and UTF8TOUNICODE with fixed tables and generated text, comparing the units
// or bytes, the counts returned and the input consumed. Two helpers wrap the codecs: encode allows
// three bytes for a unit plus one spare, enough because a pair needs four bytes for its two units,
// and decode offers 64 units unless told otherwise. Both trim their buffer to the count returned,
// so a comparison also checks the length. Tests of exact room call the codecs directly or pass
// decode a capacity.
std::vector<uint8_t> encode(const std::u16string& units) {
  std::vector<uint8_t> out(3 * units.size() + 1);
  uint32_t n = UNICODETOUTF8(out.data(), static_cast<uint32_t>(out.size()), units.data(),
                             static_cast<uint32_t>(units.size()));
  out.resize(n);
  return out;
}

// consumed counts input bytes, not units, and stays below the input size when a sequence is cut
// off or the room runs out.
struct Decoded {
  std::u16string units;
  uint32_t consumed;
};

Decoded decode(const std::vector<uint8_t>& in, uint32_t capacity = 64) {
  std::u16string out(capacity, u'\0');
  uint32_t consumed = 0;
  uint32_t n = UTF8TOUNICODE(out.data(), capacity, in.data(), static_cast<uint32_t>(in.size()), consumed);
  out.resize(n);
  return {out, consumed};
}

struct RoundTrip {
  std::u16string units;
  std::vector<uint8_t> utf8;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTrip; a failure then names the length of the form.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.utf8.size() << "-byte form"; }

class Utf8RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(Utf8RoundTrip, EncodesAndDecodesBack) {
  const RoundTrip& c = GetParam();
  EXPECT_EQ(encode(c.units), c.utf8);
  Decoded d = decode(c.utf8);
  EXPECT_EQ(d.units, c.units);
  EXPECT_EQ(d.consumed, c.utf8.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8RoundTrip,
    ::testing::Values(RoundTrip{u"A", bytes({0x41})}, RoundTrip{std::u16string(1, u'\0'), bytes({0x00})},
                      RoundTrip{u"\u007F", bytes({0x7F})}, RoundTrip{u"\u0080", bytes({0xC2, 0x80})},
                      RoundTrip{u"\u0105", bytes({0xC4, 0x85})}, RoundTrip{u"\u07FF", bytes({0xDF, 0xBF})},
                      RoundTrip{u"\u0800", bytes({0xE0, 0xA0, 0x80})}, RoundTrip{u"\u20AC", bytes({0xE2, 0x82, 0xAC})},
                      RoundTrip{u"\uFFFF", bytes({0xEF, 0xBF, 0xBF})},
                      // A pair is one character, written in its four-byte form.
                      RoundTrip{u"\xD83D\xDE00", bytes({0xF0, 0x9F, 0x98, 0x80})},
                      RoundTrip{u"AB\r\n", bytes({0x41, 0x42, 0x0D, 0x0A})}));

// Each half of the pair stands in its own three-byte form: ED A0 BD gives D83D and ED B8 80 gives
// DE00. The encoder writes the four-byte form instead, so this input cannot be a row of the
// round-trip table.
TEST(Utf8, SixByteFormOfAPairStillReadsBackAsThePair) {
  Decoded d = decode(bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
  EXPECT_EQ(d.units, u"\xD83D\xDE00");
  EXPECT_EQ(d.consumed, 6u);
}

// Six bytes become four units: two for the pair, then CR and LF, so the decoder has to find its
// place again right after a four-byte form.
TEST(Utf8, FourByteSequenceBeforeLineEndReadsAsItsPair) {
  Decoded d = decode(bytes({0xF0, 0x9F, 0x98, 0x80, 0x0D, 0x0A}));
  EXPECT_EQ(d.units, u"\xD83D\xDE00\r\n");
  EXPECT_EQ(d.consumed, 6u);
}

struct IllFormed {
  const char* what;
  std::vector<uint8_t> in;
  std::u16string out;
};

void PrintTo(const IllFormed& c, std::ostream* os) { *os << c.what; }

class Utf8IllFormed : public ::testing::TestWithParam<IllFormed> {};

// The whole input must be consumed, because a bad byte is replaced and passed over, not left as an
// unfinished tail.
TEST_P(Utf8IllFormed, ReadsAsReplacementAndGoesOn) {
  Decoded d = decode(GetParam().in);
  EXPECT_EQ(d.units, GetParam().out) << GetParam().what;
  EXPECT_EQ(d.consumed, GetParam().in.size()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8IllFormed,
    ::testing::Values(IllFormed{"lead without continuation", bytes({0x41, 0xC4, 0x41}), u"A\uFFFDA"},
                      IllFormed{"stray continuation", bytes({0x80, 0x42}), u"\uFFFDB"},
                      IllFormed{"three-byte lead cut by ASCII", bytes({0xE2, 0x82, 0x41}), u"\uFFFDA"},
                      IllFormed{"overlong two-byte", bytes({0xC0, 0x80, 0x43}), u"\uFFFD\uFFFDC"},
                      IllFormed{"overlong three-byte", bytes({0xE0, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD"},
                      IllFormed{"beyond U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      IllFormed{"never a lead byte", bytes({0xFF, 0x44}), u"\uFFFDD"}));

TEST(Utf8, SequenceCutOffAtTheEndIsNotConsumed) {
  // One, two and three bytes are left after the A, each a valid beginning of a longer form. The
  // decoder leaves them unread, and utf8_incomplete_tail gives the same number, so a caller can
  // keep them for the next read.
  for (auto in : {bytes({0x41, 0xC4}), bytes({0x41, 0xE2, 0x82}), bytes({0x41, 0xF0, 0x9F, 0x98})}) {
    Decoded d = decode(in);
    EXPECT_EQ(d.units, u"A");
    EXPECT_EQ(d.consumed, 1u);
    EXPECT_EQ(utf8_incomplete_tail(in.data(), static_cast<uint32_t>(in.size())), in.size() - 1);
  }
  auto whole = bytes({0x41, 0xE2, 0x82, 0xAC});
  EXPECT_EQ(utf8_incomplete_tail(whole.data(), 4), 0u);
  // E2 followed by 41 is ill-formed, not unfinished: more bytes could not complete it, so no tail
  // is held back.
  auto bad = bytes({0x41, 0xE2, 0x41});
  EXPECT_EQ(utf8_incomplete_tail(bad.data(), 3), 0u);
}

TEST(Utf8, DecoderStopsOnAFullBuffer) {
  Decoded d = decode(bytes({0x41, 0x42, 0x43}), 2);
  EXPECT_EQ(d.units, u"AB");
  EXPECT_EQ(d.consumed, 2u);
  // A pair needs two places; with one left it waits for the next read.
  Decoded p = decode(bytes({0x41, 0xF0, 0x9F, 0x98, 0x80}), 2);
  EXPECT_EQ(p.units, u"A");
  EXPECT_EQ(p.consumed, 1u);
}

// The A takes one of the three bytes and the euro sign needs three, so encoding ends at 1 with no
// partial form counted. A null source gives 0 even with a count of 2.
TEST(Utf8, EncoderStopsWhereAFormDoesNotFit) {
  std::u16string units = u"A\u20AC";
  uint8_t out[3];
  EXPECT_EQ(UNICODETOUTF8(out, 3, units.data(), 2), 1u);
  EXPECT_EQ(UNICODETOUTF8(out, 3, nullptr, 2), 0u);
}

// ASCII goes a block at a time: a character beyond ASCII at every place in and around a block, and
// room that runs out before, inside and after it, give what one unit at a time gives.
TEST(Utf8, AsciiRunsMeetOtherCharactersAndFullRoomAnywhere) {
  // k moves the two-byte character through positions 0 to 40; the 20 letters after it let an ASCII
  // run begin again.
  for (uint32_t k = 0; k <= 40; ++k) {
    const std::u16string units = std::u16string(k, u'a') + u"\u00E9" + std::u16string(20, u'b');
    std::vector<uint8_t> form(k, 'a');
    form.push_back(0xC3);
    form.push_back(0xA9);
    form.insert(form.end(), 20, 'b');
    for (uint32_t room = 0; room <= form.size(); ++room) {
      // The extra byte keeps the vector from being empty when room is 0; the encoder is told only
      // of room.
      std::vector<uint8_t> out(room + 1, 0);
      const uint32_t n = UNICODETOUTF8(out.data(), room, units.data(), static_cast<uint32_t>(units.size()));
      // Only room for half of C3 A9 changes the count. With k = 3, room 3 gives 3, room 4 still
      // gives 3, and room 5 gives 5.
      const uint32_t want = room <= k ? room : room == k + 1 ? k : room;
      // This has to be an ASSERT: the comparison below reads n bytes from both buffers, and a
      // wrong n could run past their ends.
      ASSERT_EQ(n, want) << k << " ASCII first, room " << room;
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, form.begin())) << k << " ASCII first, room " << room;
    }
    for (uint32_t capacity = 1; capacity <= units.size(); ++capacity) {
      Decoded d = decode(form, capacity);
      EXPECT_EQ(d.units, units.substr(0, capacity)) << k << " ASCII first, capacity " << capacity;
      // The two-byte character fills one unit, so from there on consumed is one ahead. With k = 3,
      // capacity 3 consumes 3 bytes and capacity 4 consumes 5.
      EXPECT_EQ(d.consumed, capacity <= k ? capacity : capacity + 1) << k << " ASCII first, capacity " << capacity;
    }
  }
}

TEST(Utf8, BufferOfThreeByteUnitsTakesThreeBytesEach) {
  std::u16string units(256, u'\u20AC');
  EXPECT_EQ(encode(units).size(), 768u);
}

}  // namespace
}  // namespace paramlab

namespace paramlab {
namespace {

// Text whose ASCII blocks end exactly at its end: neither codec looks past the last unit or byte
// (the checked build sees a read one past the end of these exact-size buffers).
TEST(Utf8, AsciiBlocksThatEndTheTextStayInside) {
  // The codecs are called directly because encode adds a spare byte. Here source and target both
  // hold exactly size elements, and the local bytes hides the helper of that name.
  for (size_t size : {16u, 32u, 48u}) {
    std::vector<uint8_t> bytes(size, 'a');
    std::vector<char16_t> units(size);
    uint32_t consumed = 0;
    EXPECT_EQ(
        UTF8TOUNICODE(units.data(), static_cast<uint32_t>(size), bytes.data(), static_cast<uint32_t>(size), consumed),
        size);
    EXPECT_EQ(consumed, size);
    std::vector<uint8_t> back(size);
    EXPECT_EQ(UNICODETOUTF8(back.data(), static_cast<uint32_t>(size), units.data(), static_cast<uint32_t>(size)), size);
    EXPECT_EQ(back, bytes);
  }
}

}  // namespace
}  // namespace paramlab

namespace paramlab {
namespace {

// The widening of a read's bytes, which goes in words or blocks and finishes one by one: every
// length around those sizes, with a byte beyond ASCII at each place or nowhere, gives the bytes as
// units, writes nothing past them and answers whether they were all ASCII.
TEST(Utf8, WideningGivesEveryByteAndFindsOneBeyondAsciiAnywhere) {
  for (int32_t count = 0; count <= 40; ++count) {
    for (int32_t beyond = -1; beyond < count; ++beyond) {
      std::vector<uint8_t> in(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; ++k) in[static_cast<size_t>(k)] = static_cast<uint8_t>(k % 2 ? 0x7F - k : 0x20 + k);
      if (beyond >= 0) in[static_cast<size_t>(beyond)] = static_cast<uint8_t>(0x80 + 17 * beyond % 128);
      std::vector<char16_t> out(static_cast<size_t>(count) + 4, u'\uFFFF');
      const bool ascii = widen_ascii(in.data(), count, out.data());
      EXPECT_EQ(ascii, beyond < 0) << count << " bytes, beyond ASCII at " << beyond;
      for (int32_t k = 0; k < count; ++k)
        ASSERT_EQ(out[static_cast<size_t>(k)], in[static_cast<size_t>(k)]) << count << " bytes, unit " << k;
      for (size_t k = static_cast<size_t>(count); k < out.size(); ++k) ASSERT_EQ(out[k], u'\uFFFF') << count << " bytes";
    }
  }
}

}  // namespace
}  // namespace paramlab
