// The fallbacks over the 8-bit functions, called directly: whatever the platform, they must stay inside the
// caller's buffers.
#include <gtest/gtest.h>

#include <string>

#include "rtl_env.h"
#include "unicode/unicode_fallbacks.h"

using namespace paramlab;

namespace {

// Calls the FAKE_ functions directly and compares their results with fixed text, with the
// runtime's own wide functions or with the 8-bit system functions. The buffer tests place marker
// values behind the count or capacity given, so that a write past it shows. SetUp binds the
// runtime's conversions before each test. The file test is one chain of steps on a directory of
// its own, each relying on the one before.
class Fallbacks : public ::testing::Test {
 protected:
  void SetUp() override { paramlab::testing::bind_runtime_conversions(); }
};

std::u16string text_of(const WideString& s) { return std::u16string(s.data() ? s.data() : u"", s.length()); }

TEST_F(Fallbacks, BufferFallbacksMapOnlyTheCountGiven) {
  char16_t text[] = u"abcdef";
  EXPECT_EQ(FAKE_CHARUPPERBUFFW(os_wide(text), 3), 3u);
  EXPECT_EQ(std::u16string(text), u"ABCdef");
  // No NUL follows the text, so the count alone can stop the mapping: four units are lowered and
  // the Z behind them keeps its case.
  char16_t unterminated[] = {u'A', u'B', u'C', u'D', u'Z'};
  EXPECT_EQ(FAKE_CHARLOWERBUFFW(os_wide(unterminated), 4), 4u);
  EXPECT_EQ(std::u16string(unterminated, 5), u"abcdZ");
  EXPECT_EQ(FAKE_CHARLOWERBUFFW(os_wide(text), 0), 0u);
  EXPECT_EQ(std::u16string(text), u"ABCdef");
}

TEST_F(Fallbacks, TextFallbacksMapInPlaceOrOneCharacter) {
  char16_t text[] = u"Hello";
  EXPECT_EQ(FAKE_CHARUPPERW(os_wide(text)), os_wide(text));
  EXPECT_EQ(std::u16string(text), u"HELLO");
  EXPECT_EQ(FAKE_CHARLOWERW(os_wide(text)), os_wide(text));
  EXPECT_EQ(std::u16string(text), u"hello");
  // A pointer value small enough to be a character code is taken as that character, not as an
  // address, and the mapped one comes back in the return value the same way.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(FAKE_CHARUPPERW(reinterpret_cast<LPWSTR>(uintptr_t{'q'}))), uintptr_t{'Q'});
  char16_t empty[] = u"";
  EXPECT_EQ(FAKE_CHARLOWERW(os_wide(empty)), os_wide(empty));
}

TEST_F(Fallbacks, TheTypeFallbackWritesOneWordPerCharacterAsked) {
  char16_t letters[] = {u'a', u'7', u'x'};  // no NUL
  WORD types[3] = {0xEEEE, 0xEEEE, 0xEEEE};
  // Two of the three characters are asked for, so the third word must keep its 0xEEEE.
  ASSERT_TRUE(FAKE_GETSTRINGTYPEEXW(GetThreadLocale(), CT_CTYPE1, os_wide(letters), 2, types));
  EXPECT_EQ(types[0], WIN32WIDECHARTYPE(u'a', CT_CTYPE1));
  EXPECT_EQ(types[1], WIN32WIDECHARTYPE(u'7', CT_CTYPE1));
  EXPECT_EQ(types[2], 0xEEEE);
}

TEST_F(Fallbacks, NameFallbacksCutTheirCopiesToTheCapacity) {
  char16_t expected[300] = {};
  DWORD full = GETMODULEFILENAMEW(nullptr, os_wide(expected), 300);
  // The path must be longer than four characters, or the capacity of 4 below would cut nothing.
  ASSERT_GT(full, 4u);
  char16_t name[300];
  EXPECT_EQ(FAKE_GETMODULEFILENAMEW(nullptr, os_wide(name), 300), full);
  EXPECT_EQ(std::u16string(name), std::u16string(expected));
  char16_t shortname[6] = {u'Z', u'Z', u'Z', u'Z', u'Z', u'Z'};
  // A cut name fills the capacity with three characters and a NUL, and the return value is the
  // capacity itself, 4, instead of the full length.
  EXPECT_EQ(FAKE_GETMODULEFILENAMEW(nullptr, os_wide(shortname), 4), 4u);
  EXPECT_EQ(std::u16string(shortname, 3), std::u16string(expected, 3));
  EXPECT_EQ(shortname[3], 0);
  EXPECT_EQ(shortname[4], u'Z');

  char16_t directory[300];
  DWORD length = FAKE_GETCURRENTDIRECTORYW(300, os_wide(directory));
  char16_t system[300];
  ASSERT_EQ(length, GETCURRENTDIRECTORYW(300, os_wide(system)));
  EXPECT_EQ(std::u16string(directory), std::u16string(system));
  char16_t tiny[3] = {u'Z', u'Z', u'Z'};
  // Unlike the module name, a directory that does not fit is not cut: the return value exceeds the
  // capacity and the buffer stays untouched.
  EXPECT_GT(FAKE_GETCURRENTDIRECTORYW(2, os_wide(tiny)), 2u);
  EXPECT_EQ(std::u16string(tiny, 3), u"ZZZ");

  std::u16string line(reinterpret_cast<const char16_t*>(FAKE_GETCOMMANDLINEW()));
  WideString widened;
  const char* narrow = GetCommandLineA();
  // The expected text is widened from the 8-bit line, because characters the code page lacks are
  // already lost there and the system's wide line could differ.
  WIN32ANSI2WIDEMOVE(narrow, widened, static_cast<int32_t>(std::string(narrow).size()));
  EXPECT_EQ(line, text_of(widened));
  EXPECT_EQ(FAKE_GETCOMMANDLINEW(), FAKE_GETCOMMANDLINEW()) << "one block for the run, not one per call";
}

TEST_F(Fallbacks, FileFallbacksActThroughTheEightBitFunctions) {
  const char16_t* dir = u"fallback_dir.tmp";
  const char16_t* file = u"fallback_dir.tmp/a.txt";
  const char16_t* moved = u"fallback_dir.tmp/b.txt";
  // Clears what an interrupted run may have left; the results go unchecked because normally
  // nothing is there.
  FAKE_DELETEFILEW(os_wide(moved));
  FAKE_REMOVEDIRECTORYW(os_wide(dir));
  ASSERT_TRUE(FAKE_CREATEDIRECTORYW(os_wide(dir), nullptr));
  EXPECT_NE(FAKE_GETFILEATTRIBUTESW(os_wide(dir)) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  HANDLE h = FAKE_CREATEFILEW(os_wide(file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The file was opened with share mode 0, so the move below would fail while this handle is open.
  CloseHandle(h);
  EXPECT_TRUE(FAKE_SETFILEATTRIBUTESW(os_wide(file), FILE_ATTRIBUTE_READONLY));
  EXPECT_NE(FAKE_GETFILEATTRIBUTESW(os_wide(file)) & FILE_ATTRIBUTE_READONLY, 0u);
  // Windows refuses to delete a read-only file, so the cleanup at the end depends on this reset.
  EXPECT_TRUE(FAKE_SETFILEATTRIBUTESW(os_wide(file), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(FAKE_GETFILEATTRIBUTESW(os_wide(file)) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_TRUE(FAKE_MOVEFILEW(os_wide(file), os_wide(moved)));
  EXPECT_EQ(FAKE_GETFILEATTRIBUTESW(os_wide(file)), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(FAKE_REMOVEDIRECTORYW(os_wide(dir))) << "not empty";
  ASSERT_TRUE(FAKE_SETCURRENTDIRECTORYW(os_wide(dir)));
  EXPECT_NE(GETFILEATTRIBUTESW(os_wide(u"b.txt")), INVALID_FILE_ATTRIBUTES);
  // Stepping back out comes before the cleanup: the relative paths below start from the old
  // directory, and Windows does not remove a process's current one.
  ASSERT_TRUE(FAKE_SETCURRENTDIRECTORYW(os_wide(u"..")));
  EXPECT_TRUE(FAKE_DELETEFILEW(os_wide(moved)));
  EXPECT_TRUE(FAKE_REMOVEDIRECTORYW(os_wide(dir)));
  EXPECT_EQ(FAKE_GETFILEATTRIBUTESW(os_wide(dir)), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(FAKE_GETMODULEHANDLEW(os_wide(u"kernel32.dll")), GetModuleHandleA("kernel32.dll"));
}

}  // namespace
