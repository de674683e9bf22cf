// The wide-string manager: the system's moves, case copies and character types; and a conversion the
// system refuses fails the text operation with the system's error, no text being lost or turned into
// zeros while the operation reports success.
#include <gtest/gtest.h>

#include <string>

#include "text_fixture.h"

namespace paramlab {
namespace {

using testing::TextFileTest;

// Checks the wide-string moves, case copies and character types, then makes code-page conversions
// fail and looks for the error in INOUTRES. The code under test reaches the system through
// function pointers such as MULTIBYTETOWIDECHAR and CHARUPPERBUFFW, which some tests replace and
// then put back. Wide binds the runtime conversions before each of its tests, while
// ConversionFailure builds on TextFileTest and replaces both conversion pointers. The refusing
// functions share two globals, the chosen call and the running count, so both are set before the
// operation under test.
class Wide : public ::testing::Test {
 protected:
  void SetUp() override { paramlab::testing::bind_runtime_conversions(); }
};

// A u16string cannot be built from a null pointer, so null data is replaced by an empty literal.
// Passing the length keeps any zero units inside the text.
std::u16string text_of(const WideString& s) { return std::u16string(s.data() ? s.data() : u"", s.length()); }
WideString wide(const std::u16string& s) { return WideString(s.data(), static_cast<int32_t>(s.size())); }

// A count cut to 16 bits would leave 70001 - 65536 = 4465 characters. The filler runs from '!' to
// '~', ASCII that has the same value in both forms, so the last unit can be compared by a plain
// cast.
TEST_F(Wide, MovesConvertMoreThan65535CharactersWholeBothWays) {
  std::string narrow;
  for (int i = 0; narrow.size() < 70001; ++i) narrow += static_cast<char>('!' + i % 94);
  WideString widened;
  WIN32ANSI2WIDEMOVE(narrow.data(), widened, static_cast<int32_t>(narrow.size()));
  ASSERT_EQ(widened.length(), 70001);
  EXPECT_EQ(widened.data()[70000], static_cast<char16_t>(narrow[70000]));
  std::string back;
  WIN32WIDE2ANSIMOVE(widened.data(), back, widened.length());
  EXPECT_EQ(back, narrow);
}

int case_calls = 0;
// Leaves the buffer alone and reports all characters as processed, which is what the system
// function returns.
DWORD WINAPI counting_case(LPWSTR, DWORD count) {
  ++case_calls;
  return count;
}

TEST_F(Wide, CaseCopiesOfAnEmptyStringCallNothing) {
  // The pointers are global, so they are saved here and put back at the end. The checks between
  // are EXPECTs, which do not leave the test early.
  auto upper = CHARUPPERBUFFW, lower = CHARLOWERBUFFW;
  CHARUPPERBUFFW = counting_case;
  CHARLOWERBUFFW = counting_case;
  case_calls = 0;
  EXPECT_TRUE(WIN32WIDEUPPER(WideString()).empty());
  EXPECT_TRUE(WIN32WIDELOWER(WideString()).empty());
  EXPECT_EQ(case_calls, 0);
  // One letter must raise the count to 1. This proves that the replacement is really reached, so
  // the 0 above means that no call was made.
  WIN32WIDEUPPER(wide(u"x"));
  EXPECT_EQ(case_calls, 1);
  CHARUPPERBUFFW = upper;
  CHARLOWERBUFFW = lower;
}

TEST_F(Wide, LithuanianAndGreekLettersMapBothWaysAndTheSourceStays) {
  WideString lower = wide(u"ąčęėįšųūž αβγδσ");
  WideString upper = WIDESTRINGMANAGER.UPPERWIDESTRINGPROC(lower);
  EXPECT_EQ(text_of(upper), u"ĄČĘĖĮŠŲŪŽ ΑΒΓΔΣ");
  // The source is read again after the copy, which would reveal a mapping made in its own buffer.
  EXPECT_EQ(text_of(lower), u"ąčęėįšųūž αβγδσ");
  EXPECT_EQ(text_of(WIDESTRINGMANAGER.LOWERWIDESTRINGPROC(upper)), u"ąčęėįšųūž αβγδσ");
}

TEST_F(Wide, CharacterTypesFollowTheLetters) {
  struct Case {
    char16_t c;
    // All bits in set must be present and all in clear absent; other bits are ignored. So 'a' must
    // count as a hexadecimal digit and 'ą' must not, though both are lower-case letters.
    WORD set, clear;
  };
  const Case cases[] = {
      {u'a', C1_LOWER | C1_ALPHA | C1_XDIGIT, C1_UPPER | C1_DIGIT},
      {u'ą', C1_LOWER | C1_ALPHA, C1_UPPER | C1_XDIGIT},
      {u'Σ', C1_UPPER | C1_ALPHA, C1_LOWER},
      {u'7', C1_DIGIT | C1_XDIGIT, C1_ALPHA},
      {u' ', C1_SPACE | C1_BLANK, C1_ALPHA},
      {u',', C1_PUNCT, C1_ALPHA | C1_SPACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    WORD type = WIDESTRINGMANAGER.WIDECHARTYPEPROC(c.c, CT_CTYPE1);
    EXPECT_EQ(type & c.set, c.set);
    EXPECT_EQ(type & c.clear, 0);
  }
}

// The conversion functions, failing on the chosen call (1: the sizing call, 2: the conversion).
int refuse_on_call = 0;
// Counts the calls of both refusing functions together.
int calls = 0;
decltype(MULTIBYTETOWIDECHAR) real_multibyte = nullptr;
decltype(WIDECHARTOMULTIBYTE) real_widechar = nullptr;

// Only the call whose number equals refuse_on_call fails; earlier and later ones go through. The
// count is raised before the comparison, so 0 refuses nothing.
bool refuse_now() {
  if (++calls != refuse_on_call) return false;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}
// Returning 0 is how the system function reports failure, with the reason left in the last error.
int WINAPI refusing_multibyte(UINT cp, DWORD flags, LPCCH in, int n, LPWSTR out, int room) {
  return refuse_now() ? 0 : real_multibyte(cp, flags, in, n, out, room);
}
int WINAPI refusing_widechar(UINT cp, DWORD flags, LPCWCH in, int n, LPSTR out, int room, LPCCH def, LPBOOL used) {
  return refuse_now() ? 0 : real_widechar(cp, flags, in, n, out, room, def, used);
}

class ConversionFailure : public TextFileTest, public ::testing::WithParamInterface<int> {
 protected:
  // The base sets up first, so the pointers saved are those in force when the test starts. They
  // must be saved before the replacement, because the refusing functions call through them.
  void SetUp() override {
    TextFileTest::SetUp();
    real_multibyte = MULTIBYTETOWIDECHAR;
    real_widechar = WIDECHARTOMULTIBYTE;
    MULTIBYTETOWIDECHAR = refusing_multibyte;
    WIDECHARTOMULTIBYTE = refusing_widechar;
    refuse_on_call = GetParam();
    calls = 0;
  }
  // Undone in reverse order, so the base's teardown runs with the real conversions.
  void TearDown() override {
    MULTIBYTETOWIDECHAR = real_multibyte;
    WIDECHARTOMULTIBYTE = real_widechar;
    TextFileTest::TearDown();
  }
};

TEST_P(ConversionFailure, TextWrittenThroughAFailedConversionIsAnError) {
  TEXTREC& f = output();
  // Text beyond ASCII, which only the code page converts (ASCII is itself in every code page).
  write_text_shortstr(0, f, "Didesnis: \xE9");
  EXPECT_EQ(INOUTRES(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pending(), u"");
}

TEST_P(ConversionFailure, CharacterWrittenThroughAFailedConversionIsAnError) {
  TEXTREC& f = output();
  write_text_char(0, f, '\xC4');
  EXPECT_EQ(INOUTRES(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pending(), u"") << "no replacement character stands in for it";
}

// The target starts as "stale" to show that a failure empties it and does not merely leave it
// unwritten.
TEST_P(ConversionFailure, NarrowedTextOfAFailedConversionIsEmptyAndAnError) {
  std::string narrow = "stale";
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(u"12\u0105", narrow, 3);
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(INOUTRES(), ERROR_NOT_ENOUGH_MEMORY);
}

// The error set first must survive the later operation, so that the caller reads the first cause.
TEST_P(ConversionFailure, AnEarlierErrorStands) {
  INOUTRES() = io_result::drive_not_ready;
  std::string narrow;
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(u"12", narrow, 2);
  EXPECT_EQ(INOUTRES(), io_result::drive_not_ready);
}

// Each test of the suite runs twice, once for each refused call.
INSTANTIATE_TEST_SUITE_P(SizingOrConverting, ConversionFailure, ::testing::Values(1, 2));

// An 8-bit read whose bytes the system cannot convert delivers nothing and fails: the reader
// never takes the lost bytes for the end of the input.
TEST_F(TextFileTest, EightBitReadOfAFailedConversionIsAnError) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(w, "12\xE9\r\n", 5, &written, nullptr));  // beyond ASCII: converted by the code page
  // This test uses the plain fixture, so it replaces the pointer itself and restores it straight
  // after the read, before the checks.
  real_multibyte = MULTIBYTETOWIDECHAR;
  MULTIBYTETOWIDECHAR = refusing_multibyte;
  refuse_on_call = 1;
  calls = 0;
  char16_t units[256];
  const int32_t got = DO_READ_TEXT(os_handle_value(r), units, 256, FE8BIT);
  MULTIBYTETOWIDECHAR = real_multibyte;
  // A count of 0 alone would look like the end of the input; the error in INOUTRES is what tells
  // the two apart.
  EXPECT_EQ(got, 0);
  EXPECT_EQ(INOUTRES(), ERROR_NOT_ENOUGH_MEMORY);
  CloseHandle(r);
  CloseHandle(w);
}

}  // namespace
}  // namespace paramlab
