// Reading whole numbers: the token syntax and bounds, blanks and line ends, the end of input.
#include <gtest/gtest.h>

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
      INOUTRES = 0;
      TEXTREC& f = input({});
      device.input.assign(layouts[layout].begin(), layouts[layout].end());
      EXPECT_EQ(read(f), c.value) << name << " in layout " << layout;
      EXPECT_EQ(INOUTRES, c.inoutres) << name << " in layout " << layout;
      if (c.inoutres == 0 && layout < 2) {
        EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r') << "the blank after the token stays current";
      }
    }
  }
}

// Short plain tokens are read where they lie in the buffer, eight units at a time; every other
// token, and one too near the end of the buffer, is collected. Each token here, followed by a
// blank and 42, is cut by the end of a full buffer at every point, from the buffer ending just
// before it to the buffer ending after the 42: the value, the code and the position after the
// token never depend on where it lies.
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
      INOUTRES = 0;
      TEXTREC& f = input({});
      // A first number fills the buffer, so that the token is met in a buffer that holds it.
      device.input = {u"1" + std::u16string(TEXTRECBUFSIZE - 1 - cut, u' ') + stream.substr(0, cut),
                      stream.substr(cut)};
      EXPECT_EQ(read(f), 1);
      EXPECT_EQ(read(f), c.value) << name << " cut after " << cut;
      EXPECT_EQ(INOUTRES, c.inoutres) << name << " cut after " << cut;
      INOUTRES = 0;
      EXPECT_EQ(read(f), 42) << "after " << name << " cut after " << cut;
      EXPECT_EQ(f.BUFPTR[f.BUFPOS], u'\r');
    }
  }
}

TEST_F(ReadNumber, CtrlZEndsTheInputOnlyWhileItMarksTheEnd) {
  TEXTREC& f = input({u"1  \x1A 5" + std::u16string(16, u' ')});
  EXPECT_EQ(read(f), 1);
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(INOUTRES, 0);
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
  EXPECT_EQ(INOUTRES, 0);
  EXPECT_EQ(f.BUFPTR[f.BUFPOS], 26) << "the mark stays current";

  TEXTREC& g = input(
      {u"5\x1A"
       u"7\r\n"});
  EXPECT_EQ(read(g), 5);
  EXPECT_EQ(read(g), 0);
  EXPECT_EQ(INOUTRES, 0);

  TEXTREC& h = input({});
  EXPECT_EQ(read(h), 0);
  EXPECT_EQ(INOUTRES, 0);
}

TEST_F(ReadNumber, ALongTokenIsTakenIn255UnitPieces) {
  TEXTREC& f = input({repeat(u'1', 200), repeat(u'1', 100) + u" "});
  EXPECT_EQ(read(f), 0);
  EXPECT_EQ(INOUTRES, io_result::invalid_numeric_format);
  INOUTRES = 0;
  EXPECT_EQ(read(f), 0);  // the other 45 ones, still too large
  EXPECT_EQ(INOUTRES, io_result::invalid_numeric_format);
  INOUTRES = 0;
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
