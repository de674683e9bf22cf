// A conversion the system refuses fails the text operation with the system's error: no text is
// lost or turned into zeros while the operation reports success.
#include <gtest/gtest.h>

#include "text_fixture.h"

namespace paramlab {
namespace {

using testing::TextFileTest;

// The conversion functions, failing on the chosen call (1: the sizing call, 2: the conversion).
int refuse_on_call = 0;
int calls = 0;
decltype(MULTIBYTETOWIDECHAR) real_multibyte = nullptr;
decltype(WIDECHARTOMULTIBYTE) real_widechar = nullptr;

bool refuse_now() {
  if (++calls != refuse_on_call) return false;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return true;
}
int WINAPI refusing_multibyte(UINT cp, DWORD flags, LPCCH in, int n, LPWSTR out, int room) {
  return refuse_now() ? 0 : real_multibyte(cp, flags, in, n, out, room);
}
int WINAPI refusing_widechar(UINT cp, DWORD flags, LPCWCH in, int n, LPSTR out, int room, LPCCH def, LPBOOL used) {
  return refuse_now() ? 0 : real_widechar(cp, flags, in, n, out, room, def, used);
}

class ConversionFailure : public TextFileTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    real_multibyte = MULTIBYTETOWIDECHAR;
    real_widechar = WIDECHARTOMULTIBYTE;
    MULTIBYTETOWIDECHAR = refusing_multibyte;
    WIDECHARTOMULTIBYTE = refusing_widechar;
    refuse_on_call = GetParam();
    calls = 0;
  }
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
  EXPECT_EQ(INOUTRES, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pending(), u"");
}

TEST_P(ConversionFailure, CharacterWrittenThroughAFailedConversionIsAnError) {
  TEXTREC& f = output();
  write_text_char(0, f, '\xC4');
  EXPECT_EQ(INOUTRES, ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(pending(), u"") << "no replacement character stands in for it";
}

TEST_P(ConversionFailure, NarrowedTextOfAFailedConversionIsEmptyAndAnError) {
  std::string narrow = "stale";
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(u"12\u0105", narrow, 3);
  EXPECT_EQ(narrow, "");
  EXPECT_EQ(INOUTRES, ERROR_NOT_ENOUGH_MEMORY);
}

TEST_P(ConversionFailure, AnEarlierErrorStands) {
  INOUTRES = io_result::drive_not_ready;
  std::string narrow;
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(u"12", narrow, 2);
  EXPECT_EQ(INOUTRES, io_result::drive_not_ready);
}

INSTANTIATE_TEST_SUITE_P(SizingOrConverting, ConversionFailure, ::testing::Values(1, 2));

// An 8-bit read whose bytes the system cannot convert delivers nothing and fails: the reader
// never takes the lost bytes for the end of the input.
TEST_F(TextFileTest, EightBitReadOfAFailedConversionIsAnError) {
  HANDLE r = nullptr, w = nullptr;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(w, "12\xE9\r\n", 5, &written, nullptr));  // beyond ASCII: converted by the code page
  real_multibyte = MULTIBYTETOWIDECHAR;
  MULTIBYTETOWIDECHAR = refusing_multibyte;
  refuse_on_call = 1;
  calls = 0;
  char16_t units[256];
  const int32_t got = DO_READ_TEXT(os_handle_value(r), units, 256, FE8BIT);
  MULTIBYTETOWIDECHAR = real_multibyte;
  EXPECT_EQ(got, 0);
  EXPECT_EQ(INOUTRES, ERROR_NOT_ENOUGH_MEMORY);
  CloseHandle(r);
  CloseHandle(w);
}

}  // namespace
}  // namespace paramlab
