// Reading whole numbers: the token syntax and bounds, blanks and line ends, the end of input.
#include <gtest/gtest.h>

#include PARAMLAB_PLAIN_DECIMAL_H  // this build's fast path, as its platform file names it
#include "text/number_syntax.h"
#include "text/text_readnum.h"
#include "text_fixture.h"

namespace paramlab {
namespace {

using testing::TextFileTest;

struct Token {
  std::u16string token;
  int32_t value;
  uint16_t inoutres;
};

std::u16string repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class ReadNumber : public TextFileTest {
 protected:
  int32_t read(TEXTREC& f) {
    int32_t L = -99;
    read_text_sint(f, L);
    return L;
  }
};

TEST_F(ReadNumber, TokenTable) {
  const Token cases[] = {
      {u"12", 12, 0},
      {u"-5", -5, 0},
      {u"+5", 5, 0},
      {u"007", 7, 0},
      {u"-0", 0, 0},
      {u"$1F", 31, 0},
      {u"$1f", 31, 0},
      {u"0x1f", 31, 0},
      {u"0X1F", 31, 0},
      {u"%101", 5, 0},
      {u"&17", 15, 0},
      {u"-0x10", -16, 0},
      {u"32768", 32768, 0},
      {u"2147483647", 2147483647, 0},
      {u"2147483648", 0, io_result::invalid_numeric_format},
      {u"-2147483648", INT32_MIN, 0},
      {u"-2147483649", 0, io_result::invalid_numeric_format},
      {u"$FFFFFFFF", -1, 0},
      {u"$100000000", 0, io_result::invalid_numeric_format},
      {u"-$FFFFFFFF", 1, 0},
      {u"%" + repeat(u'1', 32), -1, 0},
      {u"&3" + repeat(u'7', 10), -1, 0},
      {u"&4" + repeat(u'0', 10), 0, io_result::invalid_numeric_format},
      {u"$FFFF", 65535, 0},
      {u"abc", 0, io_result::invalid_numeric_format},
      {u"12abc", 0, io_result::invalid_numeric_format},
      {u"1A", 0, io_result::invalid_numeric_format},
      {u"1e3", 0, io_result::invalid_numeric_format},
      {u"3.0", 0, io_result::invalid_numeric_format},
      {u"12,5", 0, io_result::invalid_numeric_format},
      {u"-", 0, io_result::invalid_numeric_format},
      {u"+", 0, io_result::invalid_numeric_format},
      {u"$", 0, io_result::invalid_numeric_format},
      {u"%", 0, io_result::invalid_numeric_format},
      {u"&", 0, io_result::invalid_numeric_format},
      {u"0x", 0, io_result::invalid_numeric_format},
      {u"--5", 0, io_result::invalid_numeric_format},
      {u"+-5", 0, io_result::invalid_numeric_format},
      {u"5-", 0, io_result::invalid_numeric_format},
      {u"$-5", 0, io_result::invalid_numeric_format},
      {u"%102", 0, io_result::invalid_numeric_format},
      {u"&8", 0, io_result::invalid_numeric_format},
      {u"$G", 0, io_result::invalid_numeric_format},
      {u"\u00A05", 0, io_result::invalid_numeric_format},  // a no-break space is no blank
      {u"5\u0105", 0, io_result::invalid_numeric_format},
  };
  // Each token whole in one refill before its line end, cut after its first character by the end
  // of a refill, and last in the input: the value and the code never depend on where it lies.
  for (const Token& c : cases) {
    const std::string name(c.token.begin(), c.token.end());
    const std::vector<std::u16string> layouts[] = {
        {c.token + u"\r\n"}, {c.token.substr(0, 1), c.token.substr(1) + u"\r\n"}, {c.token}};
    for (size_t layout = 0; layout < std::size(layouts); ++layout) {
      INOUTRES() = 0;
      TEXTREC& f = input({});
      device.input.assign(layouts[layout].begin(), layouts[layout].end());
      EXPECT_EQ(read(f), c.value) << name << " in layout " << layout;
      EXPECT_EQ(INOUTRES(), c.inoutres) << name << " in layout " << layout;
      if (c.inoutres == 0 && layout < 2) {
        EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r') << "the blank after the token stays current";
      }
    }
  }
}

// Plain decimal tokens are read where they lie in the buffer; every other token, and one that the
// end of the buffer cuts, is collected. Each token here, followed by a blank and 42, is cut by the end of a full buffer
// at every point, from the buffer ending just before it to the buffer ending after the 42: the value, the code and the
// position after the token never depend on where it lies.
TEST_F(ReadNumber, TokensAtEveryDistanceFromTheEndOfTheBuffer) {
  const Token cases[] = {
      {u"7", 7, 0},
      {u"-7", -7, 0},
      {u"+7", 7, 0},
      {u"-0", 0, 0},
      {u"1234567", 1234567, 0},
      {u"-1234567", -1234567, 0},
      {u"+7654321", 7654321, 0},
      {u"12345678", 12345678, 0},
      {u"-12345678", -12345678, 0},
      {u"123456789", 123456789, 0},
      {u"-987654321", -987654321, 0},
      {u"1234567890", 1234567890, 0},
      {u"-2147483648", INT32_MIN, 0},
      {u"2147483648", 0, io_result::invalid_numeric_format},
      {u"00000000000042", 42, 0},
      {u"-", 0, io_result::invalid_numeric_format},
      {u"+", 0, io_result::invalid_numeric_format},
      {u"-+5", 0, io_result::invalid_numeric_format},
      {u"7x", 0, io_result::invalid_numeric_format},
      {u"1234567x", 0, io_result::invalid_numeric_format},
      {u"-1234567x", 0, io_result::invalid_numeric_format},
      {u"12345678x", 0, io_result::invalid_numeric_format},
      {u"12$", 0, io_result::invalid_numeric_format},
      // Units whose low byte is a digit are no digits.
      {u"1\u01302", 0, io_result::invalid_numeric_format},
      {u"12\u2030", 0, io_result::invalid_numeric_format},
  };
  for (const Token& c : cases) {
    const std::string name(c.token.begin(), c.token.end());
    const std::u16string stream = c.token + u"\t42\r\n" + std::u16string(16, u' ');
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
      INOUTRES() = 0;
      TEXTREC& f = input({});
      // A first number fills the buffer, so that the token is met in a buffer that holds it.
      device.input = {u"1" + std::u16string(TEXTRECBUFSIZE - 1 - cut, u' ') + stream.substr(0, cut),
                      stream.substr(cut)};
      EXPECT_EQ(read(f), 1);
      EXPECT_EQ(read(f), c.value) << name << " cut after " << cut;
      EXPECT_EQ(INOUTRES(), c.inoutres) << name << " cut after " << cut;
      INOUTRES() = 0;
      EXPECT_EQ(read(f), 42) << "after " << name << " cut after " << cut;
      EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r');
    }
  }
}

// Every way of reading a token gives what the general route gives: read_text_sint with its fast
// path first, the general route alone, and each fast path alone (the processor's and the portable
// one), on each token starting at every position of a full buffer, from its first unit to the first
// unit of the next refill, so that the end of the buffer cuts the longer ones at every point. The
// fast paths take plain decimal tokens only (a sign and up to nine digits) whose blank is in the
// buffer, and leave every other one to the general route.
TEST_F(ReadNumber, EveryPathReadsATokenAsTheGeneralRouteDoesAtEveryBufferPosition) {
  struct Case {
    std::u16string token;
    int32_t value;
    uint16_t inoutres;
    bool plain;  // an optional sign and one to nine decimal digits
  };
  constexpr uint16_t bad = io_result::invalid_numeric_format;
  const Case cases[] = {
      {u"7", 7, 0, true},
      {u"-7", -7, 0, true},
      {u"+7", 7, 0, true},
      {u"-0", 0, 0, true},
      {u"1234567", 1234567, 0, true},
      {u"-1234567", -1234567, 0, true},
      {u"12345678", 12345678, 0, true},
      {u"-12345678", -12345678, 0, true},
      {u"+87654321", 87654321, 0, true},
      {u"123456789", 123456789, 0, true},
      {u"-999999999", -999999999, 0, true},
      {u"000000042", 42, 0, true},
      {u"1234567890", 1234567890, 0, false},
      {u"0000000042", 42, 0, false},
      {u"-2147483648", INT32_MIN, 0, false},
      {u"2147483648", 0, bad, false},
      {u"$1F", 31, 0, false},
      {u"-0x10", -16, 0, false},
      {u"-", 0, bad, false},
      {u"+", 0, bad, false},
      {u"-+5", 0, bad, false},
      {u"7x", 0, bad, false},
      {u"1234567x", 0, bad, false},
      {u"-1234567-", 0, bad, false},
      {u"12345678x", 0, bad, false},
      {u"123456789x", 0, bad, false},
      // Units whose low byte is a digit or a sign are none.
      {u"1\u01302", 0, bad, false},
      {u"\u012D5", 0, bad, false},
      {u"12\u2030", 0, bad, false},
      {repeat(u'0', 254) + u"7", 7, 0, false},
      {repeat(u'1', 300), 0, bad, false},  // taken as 255 units; the other 45 begin the next token
  };
  const int32_t size = TEXTRECBUFSIZE;
  for (const Case& c : cases) {
    const std::string name(c.token.begin(), c.token.end());
    const int32_t length = static_cast<int32_t>(c.token.size());
    const int32_t taken = std::min(length, TOKEN_LIMIT);
    int32_t code = -1;
    if (length <= TOKEN_LIMIT) {
      EXPECT_EQ(val_sint_wide(4, c.token.data(), length, code), c.value) << name << ": the conversion";
      EXPECT_EQ(code != 0, c.inoutres != 0) << name << ": the conversion";
    }
    for (int32_t at = 0; at <= size; ++at) {
      // The token at position at of a full buffer (at the buffer's size: the next refill's first
      // unit), after blanks; a tab or a space after it, then 42; the rest in refills of a buffer
      // each.
      const std::u16string stream = std::u16string(at, u' ') + c.token + (at % 2 ? u"\t" : u" ") + u"42\r\n" +
                                    std::u16string(size, u' ');
      std::vector<std::u16string> refills;
      for (size_t from = 0; from < stream.size(); from += size) refills.push_back(stream.substr(from, size));
      // Where a read leaves the stream: the units of the refills so far, less those not yet read.
      auto consumed = [&](const TEXTREC& f) {
        int32_t left = f.BUFEND - f.BUFPOS;
        for (const auto& r : device.input) left += static_cast<int32_t>(r.size());
        return static_cast<int32_t>(stream.size()) - left;
      };
      for (int32_t start : {at, at - 1}) {  // on the token, and on the blank before it
        if (start < 0 || start >= size) continue;
        for (bool general : {false, true}) {
          SCOPED_TRACE(name + (general ? ", the general route" : ", read_text_sint") + ", at " + std::to_string(at) +
                       ", from " + std::to_string(start));
          INOUTRES() = 0;
          TEXTREC& f = input({});
          device.input.assign(refills.begin() + 1, refills.end());
          std::copy(refills[0].begin(), refills[0].end(), f.BUFPTR);
          f.BUFEND = static_cast<int32_t>(refills[0].size());
          f.BUFPOS = start;
          int32_t L = -99;
          if (general) read_text_sint_general(f, L);
          else read_text_sint(f, L);
          EXPECT_EQ(L, c.value);
          EXPECT_EQ(INOUTRES(), c.inoutres);
          EXPECT_EQ(consumed(f), at + taken) << "the read stops after the token";
          if (length > TOKEN_LIMIT) continue;
          INOUTRES() = 0;
          EXPECT_EQ(read(f), 42) << "the next read goes on from there";
          EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r');
        }
      }
      if (at == size) continue;
      // Each fast path alone, on the token where it lies: it takes plain tokens only, with their
      // length and value, and at least the common ones; the portable one takes them all.
      const std::u16string buffer = refills[0];
      const bool whole = at + length < size;  // the blank after the token is in the buffer
      const bool common = c.plain && length - (c.token[0] == u'-' || c.token[0] == u'+') <= 7 && size - at >= 9;
      struct FastPath {
        const char* name;
        int32_t (*read_in_place)(const char16_t*, int32_t, int32_t&);
        bool takes_every_plain_token;
      };
      const FastPath fast_paths[] = {{"this build's fast path", read_plain_decimal, false},
                                     {"the portable fast path", plain_decimal_in_buffer, true}};
      for (const FastPath& path : fast_paths) {
        SCOPED_TRACE(name + ", " + path.name + ", at " + std::to_string(at));
        int32_t value = -99;
        const int32_t read_length = path.read_in_place(buffer.data() + at, size - at, value);
        if (read_length != 0) {
          EXPECT_TRUE(c.plain && whole) << "a token for the general route";
          EXPECT_EQ(read_length, length);
          EXPECT_EQ(value, c.value);
        } else {
          EXPECT_EQ(value, -99);
          EXPECT_FALSE(common) << "the common token is left to the general route";
          EXPECT_FALSE(path.takes_every_plain_token && c.plain && whole) << "a plain token is left";
        }
      }
    }
  }
}

TEST_F(ReadNumber, CtrlZEndsTheInputOnlyWhileItMarksTheEnd) {
  TEXTREC& f = input({u"1  \x1A 5" + std::u16string(16, u' ')});
  EXPECT_EQ(read(f), 1);
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(f.BUFPOS, 3) << "the mark stays current";
  CTRLZMARKSEOF = false;
  EXPECT_EQ(read(f), 5) << "a blank like any other";
  EXPECT_EQ(f.BUFPOS, 6);
  CTRLZMARKSEOF = true;
}

TEST_F(ReadNumber, BlanksAndLineEndsBeforeANumberAreSkipped) {
  TEXTREC& f = input({u"  -5\t3\r\n"});
  EXPECT_EQ(read(f), -5);
  EXPECT_EQ(read(f), 3);
  EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r');

  TEXTREC& g = input({u"7\r\n", u"\r\n", u"9\r\n"});
  EXPECT_EQ(read(g), 7);
  EXPECT_EQ(read(g), 9);
  EXPECT_TRUE(device.input.empty());
}

TEST_F(ReadNumber, EndOfInputReadsZeroWithoutError) {
  TEXTREC& f = input({u"\x1A\r\n"});
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(f.BUFPTR[f.BUFPOS], 26) << "the mark stays current";

  TEXTREC& g = input(
      {u"5\x1A"
       u"7\r\n"});
  EXPECT_EQ(read(g), 5);
  EXPECT_EQ(read(g), 0);
  EXPECT_EQ(INOUTRES(), 0);

  TEXTREC& h = input({});
  EXPECT_EQ(read(h), 0);
  EXPECT_EQ(INOUTRES(), 0);
}

TEST_F(ReadNumber, ALongTokenIsTakenIn255UnitPieces) {
  TEXTREC& f = input({repeat(u'1', 200), repeat(u'1', 100) + u" "});
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(INOUTRES(), io_result::invalid_numeric_format);
  INOUTRES() = 0;
  EXPECT_EQ(read(f), 0);  // the other 45 ones, still too large
  EXPECT_EQ(INOUTRES(), io_result::invalid_numeric_format);
  INOUTRES() = 0;
  TEXTREC& g = input({u"0000000000" + repeat(u'0', 245) + u"42 "});
  EXPECT_EQ(read(g), 0);  // 255 zeros
  EXPECT_EQ(read(g), 42);
}

TEST(ValSint, NarrowDestinationsSignExtendOtherBases) {
  int32_t code = 0;
  EXPECT_EQ(val_sint(2, "$FFFF", code), -1);
  EXPECT_EQ(val_sint(1, "$FF", code), -1);
  EXPECT_EQ(val_sint(2, "65535", code), 65535);
  EXPECT_EQ(val_sint(4, "12x", code), 0);
  EXPECT_EQ(code, 3) << "the position of the offending character";
  std::u16string big(256, u'1');
  EXPECT_EQ(val_sint_wide(4, big.data(), 256, code), 0);
  EXPECT_EQ(code, CODE_TOKEN_TOO_LONG);
}

}  // namespace
}  // namespace paramlab
