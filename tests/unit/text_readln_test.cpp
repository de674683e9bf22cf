// Skipping the rest of an input line: line-end forms, the end of input and the end-of-input mark.
#include <gtest/gtest.h>

#include "text_fixture.h"

namespace paramlab {
namespace {

using testing::TextFileTest;

// Runs readln_end over scripted refills and checks what it leaves behind: the result code, the
// position in the buffer and the unread text. The fixture's input() gives the record to read from,
// with its refills waiting in device.input until the buffer needs them. rest() shows only what is
// unread in the current buffer, so refills still waiting do not appear in it.
class Readln : public TextFileTest {
 protected:
  std::u16string rest() const { return std::u16string(file.BUFPTR + file.BUFPOS, file.BUFPTR + file.BUFEND); }
};

TEST_F(Readln, SkipsThroughTheLineEnd) {
  const struct {
    std::initializer_list<std::u16string> refills;
    int32_t start;
    std::u16string rest;
    const char* what;
  } cases[] = {
      {{u"12 34\r\n9"}, 2, u"9", "CR LF"},
      {{u"ab\ncd"}, 0, u"cd", "LF"},
      {{u"ab\rcd\r\n"}, 0, u"cd\r\n", "lone CR followed by text"},
      {{u"ab\r", u"\ncd"}, 0, u"cd", "CR at the buffer's end, LF in the next"},
      {{u"ab\r", u"cd"}, 0, u"cd", "CR at the buffer's end, text in the next"},
      {{u"ab\x1A\r\n"}, 0, u"\x1A\r\n", "stops in front of the end-of-input mark"},
      {{u"\x1A"
        u"5"},
       0,
       u"\x1A"
       u"5",
       "consumes nothing at the mark"},
      {{u"ab", u"cd\n"}, 0, u"", "line over two refills"},
  };
  for (const auto& c : cases) {
    TEXTREC& f = input(c.refills);
    // Loads the first refill by hand so that BUFPOS can then be set inside it: with start 2, "12
    // 34\r\n9" is skipped from the blank after 12, leaving "9".
    f.INOUTFUNC(f);
    f.BUFPOS = c.start;
    readln_end(f);
    EXPECT_EQ(INOUTRES(), 0) << c.what;
    EXPECT_EQ(rest(), c.rest) << c.what;
  }
}

TEST_F(Readln, EndOfInputIsNoError) {
  TEXTREC& f = input({u"no line end"});
  f.FLUSHFUNC = testing::count_flush;
  readln_end(f);
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(f.BUFPOS, f.BUFEND);
  EXPECT_EQ(device.flushes_at_end, 1);
  readln_end(f);  // nothing left at all
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(device.flushes_at_end, 2);
}

TEST_F(Readln, WaitsForAFreshLineWhenTheBufferIsEmpty) {
  TEXTREC& f = input({u"first\r\n", u"second\r\n"});
  readln_end(f);
  EXPECT_EQ(rest(), u"");
  readln_end(f);
  EXPECT_EQ(rest(), u"");
  // An empty rest() would also hold if the second call had returned at once; the used-up queue
  // shows that it fetched the second line.
  EXPECT_TRUE(device.input.empty());
}

}  // namespace
}  // namespace paramlab
