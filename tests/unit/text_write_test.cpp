// Writing values to text files: field widths, character arrays, line ends, buffering and result codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "osapi.h"
#include "sysfile/sysfile_open.h"
#include "text_fixture.h"

namespace paramlab {
namespace {

using testing::TextFileTest;

// Each test takes a TEXTREC from output(), sends values through the write routines, and then
// compares two places: pending() for the text still in the buffer and device.transfers for what
// has been handed over. Two tests rewire the record first, one to a guarded buffer and one to a
// real file, which path() and file_content() serve. DEFAULTTEXTLINEBREAKSTYLE is shared by the
// whole program, so the tests that change it set TLBSCRLF again at their end.
class TextWrite : public TextFileTest {
 protected:
  // The name is rebuilt on each call, so run_tag() has to stay the same from the test's
  // CreateFileA to the removal in TearDown.
  std::string path() const {
    return (std::filesystem::temp_directory_path() / ("paramlab-text-write-" + testing::run_tag())).string();
  }
  // Binary mode keeps the bytes as they were written, with no line end translation.
  std::string file_content() const {
    std::ifstream in(path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // remove() only returns false when the file does not exist, so tests that never create it pass
  // through here too. A test that does create it must have closed its handle by now.
  void TearDown() override {
    std::filesystem::remove(path());
    TextFileTest::TearDown();
  }
};

// The width is a minimum and the sign counts towards it: -5 in a field of 4 gets two blanks, while
// 12345 in a field of 3 is written whole. A negative width acts like 0.
TEST_F(TextWrite, IntegersRightAlignAndAreNeverCut) {
  const struct {
    int32_t width;
    int32_t value;
    const char16_t* text;
  } cases[] = {
      {4, 7, u"   7"},
      {0, 7, u"7"},
      {1, 7, u"7"},
      {3, 12345, u"12345"},
      {4, -5, u"  -5"},
      {-3, 9, u"9"},
      {0, 0, u"0"},
      {0, INT32_MIN, u"-2147483648"},
      {0, INT32_MAX, u"2147483647"},
  };
  for (const auto& c : cases) {
    // A new start for each case, because pending() is compared with that case's text alone.
    TEXTREC& f = output();
    write_text_sint(c.width, f, c.value);
    EXPECT_EQ(pending(), c.text) << c.width << " " << c.value;
  }
  TEXTREC& f = output();
  // The largest 32-bit value, which would come out as -1 if it were taken as signed.
  write_text_uint(0, f, 4294967295u);
  EXPECT_EQ(pending(), u"4294967295");
}

TEST_F(TextWrite, StringsAndCharactersTakeLeadingBlanks) {
  TEXTREC& f = output();
  write_text_char(3, f, 'x');
  write_text_shortstr(5, f, "ab");
  write_text_shortstr(3, f, "");
  write_text_widestr(3, f, WideString());
  write_text_widestr(4, f, WideString(u"wz", 2));
  // Five blanks stand between "ab" and "wz". Two of them fill the field of 4 for "wz", so the two
  // empty strings before it add three blanks together, not three each.
  EXPECT_EQ(pending(), u"  x   ab     wz");
}

TEST_F(TextWrite, CharArrayStopsAtNulOnlyWhenZeroBased) {
  const char chars[5] = {'a', 'b', '\0', 'c', 'd'};
  TEXTREC& f = output();
  // The 4 is the highest index, not the length: with the flag false all five elements are written,
  // NUL included. With it true the text ends before the NUL at index 2.
  write_text_char_array(0, f, chars, 4, true);
  EXPECT_EQ(pending(), u"ab");
  TEXTREC& g = output();
  write_text_char_array(0, g, chars, 4, false);
  // The explicit length keeps the units behind the embedded NUL in the expected text.
  EXPECT_EQ(pending(), std::u16string(u"ab\0cd", 5));
  TEXTREC& h = output();
  // Padding is counted after the cut at the NUL: two characters in a field of 4 get two blanks.
  write_text_char_array(4, h, chars, 4, true);
  EXPECT_EQ(pending(), u"  ab");
}

TEST_F(TextWrite, EightBitTextConvertsThroughTheCodePage) {
  TEXTREC& f = output();
  write_text_shortstr(0, f, "A\xE9");
  WideString expected;
  // What 0xE9 becomes depends on the active code page, so the expected text is converted at run
  // time and not spelled out.
  WIN32ANSI2WIDEMOVE("A\xE9", expected, 2);
  EXPECT_EQ(pending(), std::u16string(expected.data(), expected.length()));
  if (GetACP() == CP_UTF8) {
    TEXTREC& g = output();
    // Five bytes give two units: C4 85 is U+0105 and E2 82 AC is U+20AC. Converting byte by byte
    // would break both.
    write_text_shortstr(0, g, "\xC4\x85\xE2\x82\xAC");
    EXPECT_EQ(pending(), u"\u0105\u20AC");
  }
}

TEST_F(TextWrite, LineEndFollowsTheBreakStyle) {
  const struct {
    TTEXTLINEBREAKSTYLE style;
    const char16_t* end;
  } cases[] = {{TLBSCRLF, u"\r\n"}, {TLBSLF, u"\n"}, {TLBSCR, u"\r"}};
  for (const auto& c : cases) {
    DEFAULTTEXTLINEBREAKSTYLE = c.style;
    TEXTREC& f = output();
    writeln_end(f);
    EXPECT_EQ(pending(), c.end);
  }
  // Later tests count on this value, such as the one that expects CR LF in LINEEND after ASSIGN.
  DEFAULTTEXTLINEBREAKSTYLE = TLBSCRLF;
}

TEST_F(TextWrite, ACharacterDeviceGetsEachLineAtItsEndAsOneTransfer) {
  TEXTREC& f = output(/*line_flush=*/true);
  // Index 9 is the blank after the colon, so ten characters are written and the literal's own NUL
  // is not among them.
  write_text_char_array(0, f, "Didesnis: ", 9, true);
  write_text_sint(4, f, 12);
  EXPECT_TRUE(device.transfers.empty());
  writeln_end(f);
  ASSERT_EQ(device.transfers.size(), 1u);
  EXPECT_EQ(device.transfers[0], u"Didesnis:   12\r\n");
}

TEST_F(TextWrite, AFullBufferIsHandedOverOnlyWhenMoreIsWritten) {
  TEXTREC& f = output();
  std::u16string text(300, u'q');
  write_buffer(f, text.data(), 300);
  ASSERT_EQ(device.transfers.size(), 1u);
  // 300 units are one full buffer of 256 and 44 that stay behind.
  EXPECT_EQ(device.transfers[0].size(), 256u);
  EXPECT_EQ(f.BUFPOS, 44);

  TEXTREC& g = output();
  device.transfers.clear();
  // Exactly 256 units fill the buffer and stay there; the single 'z' below is what pushes them
  // out.
  write_buffer(g, text.data(), 256);
  EXPECT_TRUE(device.transfers.empty());
  EXPECT_EQ(g.BUFPOS, 256);
  write_text_char(0, g, 'z');
  ASSERT_EQ(device.transfers.size(), 1u);
  EXPECT_EQ(pending(), u"z");
}

TEST_F(TextWrite, BlanksStraddleTheBufferEnd) {
  TEXTREC& f = output();
  std::u16string text(250, u'q');
  write_buffer(f, text.data(), 250);
  write_blanks(f, 10);
  ASSERT_EQ(device.transfers.size(), 1u);
  // 250 units leave room for six of the ten blanks, and the other four open the next buffer.
  EXPECT_EQ(device.transfers[0], text + u"      ");
  EXPECT_EQ(pending(), u"    ");
}

// Integers in their fields and line ends wherever they meet the end of the buffer: the text
// goes on in the next buffer, only full buffers are handed over, and nothing is stored beyond
// the buffer (here one of the record's own with guard units behind it).
TEST_F(TextWrite, FieldsAndLineEndsMeetTheBufferEndAnywhere) {
  const struct {
    TTEXTLINEBREAKSTYLE style;
    const char16_t* end;
  } styles[] = {{TLBSCRLF, u"\r\n"}, {TLBSLF, u"\n"}, {TLBSCR, u"\r"}};
  const struct {
    int32_t width;
    int32_t value;
    const char16_t* text;
  } fields[] = {
      {0, -1234567, u"-1234567"}, {0, 5, u"5"},      {4, 12, u"  12"}, {11, INT32_MIN, u"-2147483648"},
      {13, 42, u"           42"}, {300, 7, nullptr},  // wider than a buffer: 299 blanks, then the digit
  };
  for (const auto& s : styles) {
    DEFAULTTEXTLINEBREAKSTYLE = s.style;
    for (const auto& c : fields) {
      // A null text marks the field of 300, whose expected text is built here.
      const std::u16string field = c.text ? c.text : std::u16string(299, u' ') + u"7";
      // The free room runs from 16 units down to none. At 240 the 13-unit field and CR LF still
      // fit; each further step moves the buffer's end one unit nearer to the start of the field.
      for (int32_t waiting = 240; waiting <= 256; ++waiting) {
        TEXTREC& f = output();
        std::u16string buffer(256 + 4, u'#');
        // Has to come before the first write, so that all units land in front of the guards.
        f.BUFPTR = buffer.data();
        device.transfers.clear();
        const std::u16string text(static_cast<size_t>(waiting), u'q');
        write_buffer(f, text.data(), waiting);
        write_text_sint(c.width, f, c.value);
        writeln_end(f);
        write_text_uint(0, f, 42);
        EXPECT_EQ(device.all() + pending(), text + field + s.end + u"42") << c.value << " after " << waiting;
        // A partly filled buffer must not go out: with 256 waiting, "5", LF and "42" stay pending
        // as four units.
        for (const auto& t : device.transfers) EXPECT_EQ(t.size(), 256u) << c.value << " after " << waiting;
        EXPECT_EQ(buffer.substr(256), u"####") << c.value << " after " << waiting;
      }
    }
  }
  DEFAULTTEXTLINEBREAKSTYLE = TLBSCRLF;
}

TEST_F(TextWrite, ASurrogatePairIsNeverSplitBetweenTransfers) {
  TEXTREC& f = output();
  f.INOUTFUNC = FILEWRITEFUNC;  // the real hand-over, to a file of its own
  f.ENCODING = FEUTF8;
  // After 255 units one place is free, enough for the high surrogate only. The pair moves on
  // together, so pending() shows three units.
  std::u16string text = std::u16string(255, u'q') + u"\xD83D\xDE00" + u"z";
  f.HANDLE = os_handle_value(CreateFileA(path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  write_buffer(f, text.data(), static_cast<int32_t>(text.size()));
  EXPECT_EQ(pending(), u"\xD83D\xDE00z");
  // The last three units are still in the buffer and reach the file only through this call. The
  // handle is closed before reading because it was opened without sharing.
  FLUSH(f);
  CloseHandle(os_handle(f.HANDLE));
  std::string expected(255, 'q');
  expected += "\xF0\x9F\x98\x80z";
  EXPECT_EQ(file_content(), expected);
  EXPECT_EQ(INOUTRES(), 0);
}

TEST_F(TextWrite, CloseHandsOverTheBufferAndEmptiesTheRecord) {
  TEXTREC& f = output();
  f.HANDLE = STDOUTPUTHANDLE;  // a standard handle: not closed
  write_text_shortstr(0, f, "tail");
  CLOSE(f);
  EXPECT_EQ(device.all(), u"tail");
  EXPECT_EQ(f.MODE, FMCLOSED);
  EXPECT_EQ(f.BUFPOS, 0);
}

TEST_F(TextWrite, AssignPreparesAClosedRecord) {
  ASSIGN(file, "name.txt");
  EXPECT_EQ(file.HANDLE, UNUSEDHANDLE);
  EXPECT_EQ(file.MODE, FMCLOSED);
  EXPECT_EQ(file.BUFSIZE, 256);
  EXPECT_EQ(file.BUFPTR, file.BUFFER);
  EXPECT_EQ(file.ENCODING, FEDEFAULT);
  EXPECT_EQ(std::u16string(file.NAME), u"name.txt");
  // Three units are compared so that the NUL behind CR LF is checked too.
  EXPECT_EQ(std::u16string(file.LINEEND, 3), std::u16string(u"\r\n\0", 3));
  // 255 characters fit; a longer name is not cut into another file's, the record says it is refused.
  std::u16string long_name(400, u'n');
  ASSIGN(file, long_name.data(), 255, FEUTF8);
  EXPECT_EQ(std::u16string(file.NAME), long_name.substr(0, 255));
  EXPECT_EQ(file._PRIVATE, static_cast<int32_t>(StoredName::kept));
  ASSIGN(file, long_name.data(), 256, FEUTF8);
  EXPECT_EQ(std::u16string(file.NAME), u"");
  EXPECT_EQ(file._PRIVATE, static_cast<int32_t>(StoredName::too_long));
  // Only the name is refused; the encoding passed with it is still stored.
  EXPECT_EQ(file.ENCODING, FEUTF8);
}

}  // namespace
}  // namespace paramlab
