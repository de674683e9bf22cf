// The Linux layer's character sets: UTF-8 both ways, other code pages through iconv, wide-string storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "emulator.h"
#include "osapi.h"

namespace {

constexpr char16_t high = 0xD800;
constexpr char16_t low = 0xDC00;

// With `error` 0 the conversion must succeed and give `units`; otherwise it must fail with that
// error and `units` is not looked at. The strings carry their own length, so a NUL may stand
// inside them.
struct ToWide {
  const char* name;
  UINT code_page;
  std::string bytes;
  DWORD flags;
  std::u16string units;
  DWORD error = 0;
};

// Ill-formed UTF-8 gives one U+FFFD for each longest piece that could have begun a character. E2
// 82 is a valid beginning, so it gives one; E0 80 80 gives three, because 80 may not follow E0 and
// each byte then stands alone. Some literals are split because a hex escape takes every hex digit
// after it: "\xFFb" would be a single escape.
const ToWide to_wide_cases[] = {
    {"ascii", CP_UTF8, "Hi", 0, u"Hi"},
    {"two, three and four bytes", CP_UTF8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 0, u"\u00E9\u20AC\U0001F600"},
    {"embedded NUL", CP_UTF8, std::string("a\0b", 3), 0, std::u16string(u"a\0b", 3)},
    {"ill-formed byte", CP_UTF8,
     "a\xFF"
     "b",
     0, u"a\uFFFDb"},
    {"lone continuation bytes", CP_UTF8, "\x80\xBF", 0, u"\uFFFD\uFFFD"},
    {"cut-off sequence is one subpart", CP_UTF8,
     "\xE2\x82"
     "z",
     0, u"\uFFFDz"},
    {"cut off by the end", CP_UTF8, "\xF0\x9F\x98", 0, u"\uFFFD"},
    {"overlong two bytes", CP_UTF8, "\xC0\xAF", 0, u"\uFFFD\uFFFD"},
    {"overlong three bytes", CP_UTF8, "\xE0\x80\x80", 0, u"\uFFFD\uFFFD\uFFFD"},
    {"encoded surrogate", CP_UTF8, "\xED\xA0\x80", 0, u"\uFFFD\uFFFD\uFFFD"},
    {"past U+10FFFF", CP_UTF8, "\xF4\x90\x80\x80", 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead then ASCII", CP_UTF8,
     "\xF1\x80"
     "A",
     0, u"\uFFFDA"},
    {"ill-formed, strict", CP_UTF8, "a\xFF", MB_ERR_INVALID_CHARS, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"well-formed, strict", CP_UTF8, "\xC3\xA9", MB_ERR_INVALID_CHARS, u"\u00E9"},
    {"ANSI page is UTF-8, precomposed ignored", CP_ACP, "\xC3\xA9\xF0\x9F\x98\x80", MB_PRECOMPOSED,
     u"\u00E9\U0001F600"},
    {"composite flag", CP_UTF8, "a", MB_COMPOSITE, u"", ERROR_INVALID_FLAGS},
    {"CP1252", 1252, "\x80\xE9", 0, u"\u20AC\u00E9"},
    {"CP1252 undefined byte", 1252, "a\x81", 0, u"a\uFFFD"},
    {"CP1252 undefined byte, strict", 1252, "a\x81", MB_ERR_INVALID_CHARS, u"", ERROR_NO_UNICODE_TRANSLATION},
    {"CP932 double byte", 932,
     "\x82\xA0"
     "a",
     0, u"\u3042a"},
    {"ISO-8859-1", 28591, "\xE9", 0, u"\u00E9"},
    {"unknown code page", 12345, "a", 0, u"", ERROR_INVALID_PARAMETER},
};

// The code pages other than UTF-8 go through the C library's iconv, which in a static program loads
// the system's conversion modules; the 64-bit ARM cross build links a C library of another build
// than the system's arm64 modules, which it cannot load. Those rows are left out under its emulator.
bool through_iconv_under_emulator(UINT code_page) {
  return code_page != CP_UTF8 && code_page != CP_ACP && test_emulator();
}

TEST(PosixMultiByteToWideChar, ConvertsEachCase) {
  for (const ToWide& c : to_wide_cases) {
    if (through_iconv_under_emulator(c.code_page)) continue;
    SCOPED_TRACE(c.name);
    SetLastError(0);
    int length = static_cast<int>(c.bytes.size());
    // Capacity 0 asks only for the size needed. Rows with an error must already fail here, so the
    // second call is made just for the good ones.
    int size = MultiByteToWideChar(c.code_page, c.flags, c.bytes.data(), length, nullptr, 0);
    if (c.error != 0) {
      EXPECT_EQ(size, 0);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    // Fatal on a mismatch, since the buffer below is sized from the expected text while the call
    // is told `size`.
    ASSERT_EQ(size, static_cast<int>(c.units.size()));
    // Exactly as long as the result: with an explicit length no NUL is added, and none needs room.
    std::u16string out(c.units.size(), u'#');
    EXPECT_EQ(MultiByteToWideChar(c.code_page, c.flags, c.bytes.data(), length, out.data(), size), size);
    EXPECT_EQ(out, c.units);
  }
}

// Rows without a default_char of their own leave the choice to the layer, which the CP1252 rows
// expect to be '?'. used_default is compared only for code pages other than UTF-8.
struct ToBytes {
  const char* name;
  UINT code_page;
  std::u16string units;
  DWORD flags;
  std::string bytes;
  DWORD error = 0;
  const char* default_char = nullptr;
  bool used_default = false;
};

// A surrogate without its partner becomes EF BF BD, the UTF-8 form of U+FFFD, so a pair in the
// wrong order gives it twice. In CP1252 a whole pair that has no equivalent counts as one
// character and gives a single '?'.
const ToBytes to_bytes_cases[] = {
    {"ascii", CP_UTF8, u"Hi", 0, "Hi"},
    {"pair as four bytes", CP_UTF8, u"\u00E9\u20AC\U0001F600", 0, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"lone high surrogate", CP_UTF8, {u'a', high}, 0, "a\xEF\xBF\xBD"},
    {"high surrogate before a letter",
     CP_UTF8,
     {high, u'a'},
     0,
     "\xEF\xBF\xBD"
     "a"},
    {"lone low surrogate", CP_UTF8, {low}, 0, "\xEF\xBF\xBD"},
    {"pair in the wrong order", CP_UTF8, {low, high}, 0, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"lone surrogate, strict", CP_UTF8, {high}, WC_ERR_INVALID_CHARS, "", ERROR_NO_UNICODE_TRANSLATION},
    {"ANSI page is UTF-8", CP_ACP, u"\u00E9", 0, "\xC3\xA9"},
    {"best-fit flag on UTF-8", CP_UTF8, u"a", WC_NO_BEST_FIT_CHARS, "", ERROR_INVALID_FLAGS},
    {"CP1252", 1252, u"\u20AC\u00E9", 0, "\x80\xE9"},
    {"CP1252 missing character", 1252, u"a\u4E00", 0, "a?", 0, nullptr, true},
    {"CP1252 missing pair is one character", 1252, u"\U0001F600", 0, "?", 0, nullptr, true},
    {"CP1252 own default character", 1252, u"\u4E00", 0, "#", 0, "#", true},
    {"CP932 double byte", 932, u"\u3042", 0, "\x82\xA0"},
    {"unknown code page", 12345, u"a", 0, "", ERROR_INVALID_PARAMETER},
};

TEST(PosixWideCharToMultiByte, ConvertsEachCase) {
  for (const ToBytes& c : to_bytes_cases) {
    if (through_iconv_under_emulator(c.code_page)) continue;
    SCOPED_TRACE(c.name);
    SetLastError(0);
    bool utf8 = c.code_page == CP_UTF8 || c.code_page == CP_ACP;
    // 7 is neither TRUE nor FALSE, so the comparison below also fails if the call never sets the
    // flag.
    BOOL used = 7;
    // Asking for the flag with UTF-8 is itself an error, ERROR_INVALID_PARAMETER, so those rows
    // pass null. The ANSI page is UTF-8 here and is treated likewise.
    LPBOOL used_out = utf8 ? nullptr : &used;
    int length = static_cast<int>(c.units.size());
    int size = WideCharToMultiByte(c.code_page, c.flags, c.units.data(), length, nullptr, 0, c.default_char, used_out);
    if (c.error != 0) {
      EXPECT_EQ(size, 0);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_EQ(size, static_cast<int>(c.bytes.size()));
    std::string out(c.bytes.size(), '#');
    EXPECT_EQ(
        WideCharToMultiByte(c.code_page, c.flags, c.units.data(), length, out.data(), size, c.default_char, used_out),
        size);
    EXPECT_EQ(out, c.bytes);
    if (used_out) {
      EXPECT_EQ(used, c.used_default);
    }
  }
}

TEST(PosixMultiByteToWideChar, TakesLengthsAndCapacitiesAsWindowsDoes) {
  char16_t out[8];
  // With -1 the source is read up to and including its NUL: two letters and the NUL make 3.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, out, 8), 3) << "-1 counts the NUL";
  EXPECT_EQ(std::u16string(out, 3), std::u16string(u"ab\0", 3));
  // A length given outright means that no NUL is stored, so three units are room enough for three
  // letters.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, out, 3), 3) << "an exact fit";

  struct Failure {
    const char* name;
    LPCCH source;
    int length;
    int capacity;
    DWORD error;
  };
  // Each row spoils one argument of a call that would otherwise work. -1 is the only negative
  // length with a meaning, and a length of 0 is an error instead of an empty result.
  const Failure failures[] = {
      {"capacity too small", "abc", 3, 2, ERROR_INSUFFICIENT_BUFFER},
      {"empty input", "abc", 0, 8, ERROR_INVALID_PARAMETER},
      {"length below -1", "abc", -2, 8, ERROR_INVALID_PARAMETER},
      {"no input", nullptr, 3, 8, ERROR_INVALID_PARAMETER},
      {"negative capacity", "abc", 3, -1, ERROR_INVALID_PARAMETER},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, f.source, f.length, out, f.capacity), 0);
    EXPECT_EQ(GetLastError(), f.error);
  }
}

TEST(PosixWideCharToMultiByte, TakesLengthsCapacitiesAndDefaultsAsWindowsDoes) {
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, out, 8, nullptr, nullptr), 3) << "-1 counts the NUL";
  EXPECT_EQ(std::string(out, 3), std::string("\xC3\xA9\0", 3));

  // Only its address is used: a pointer that is not null is already enough for the call to be
  // refused with UTF-8.
  BOOL used = FALSE;
  struct Failure {
    const char* name;
    int capacity;
    LPCCH default_char;
    LPBOOL used_default;
    DWORD error;
  };
  // The character needs two bytes in UTF-8, so a capacity of 1 is too small; the other rows have
  // room and fail for their extra argument.
  const Failure failures[] = {
      {"capacity too small", 1, nullptr, nullptr, ERROR_INSUFFICIENT_BUFFER},
      {"default character on UTF-8", 8, "?", nullptr, ERROR_INVALID_PARAMETER},
      {"used-default flag on UTF-8", 8, nullptr, &used, ERROR_INVALID_PARAMETER},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", 1, out, f.capacity, f.default_char, f.used_default), 0);
    EXPECT_EQ(GetLastError(), f.error);
  }
  SetLastError(0);
  // An empty input is refused, not converted to nothing, so a return of 0 stays reserved for
  // failure.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 0, out, 8, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "empty input";
}

TEST(PosixCodePage, AnsiCodePageIsUtf8WithoutLeadBytes) {
  EXPECT_EQ(GetACP(), 65001u);
  // Even bytes that begin a UTF-8 sequence, such as C3, must give false: the question is about
  // double-byte character sets. The counter is an int because a BYTE could never reach 256 and the
  // loop would not end.
  for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(byte))) << byte;
}

// A BSTR points at its text, and the length in bytes lies in the four bytes before it. The
// argument must therefore be a live string from SysAllocStringLen, not null and not a plain array.
// memcpy reads the bytes without treating the text as a uint32_t object.
uint32_t byte_length_prefix(BSTR text) {
  uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof prefix, sizeof prefix);
  return prefix;
}

TEST(PosixSysAllocStringLen, KeepsByteLengthTextAndNul) {
  struct Case {
    const char* name;
    const OLECHAR* source;
    UINT length;
    // Empty for the row without a source: the contents of such a string are not promised, so just
    // its length and closing NUL are checked.
    std::optional<std::u16string> text;
  };
  const Case cases[] = {
      {"copies the units asked for", u"hello", 3, u"hel"},
      {"embedded NUL", u"a\0b", 3, std::u16string(u"a\0b", 3)},
      {"empty", u"", 0, u""},
      {"no source: room only", nullptr, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BSTR text = SysAllocStringLen(c.source, c.length);
    ASSERT_NE(text, nullptr);
    // The prefix counts bytes and leaves out the closing NUL: 3 units give 6.
    EXPECT_EQ(byte_length_prefix(text), c.length * 2);
    EXPECT_EQ(text[c.length], u'\0');
    if (c.text) {
      EXPECT_EQ(std::u16string(text, c.length), *c.text);
    }
    SysFreeString(text);
  }
  // Freeing null must do nothing.
  SysFreeString(nullptr);
  // The text alone takes 0xFFFFFFFE bytes; with the four-byte prefix and the two-byte NUL the
  // block would need 0x100000004.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x7FFFFFFF), nullptr) << "a byte length past 32 bits";
}

// The console's cells go to other processes as a 32-bit message parameter: a large string, which
// the C heap would map high, lies below 4 GiB, and is writable to its end.
TEST(PosixSysAllocStringLen, LargeStringsLieBelow4GiB) {
  for (UINT units : {32'768u, 48'000u, 4'000'000u}) {
    SCOPED_TRACE(units);
    BSTR text = SysAllocStringLen(nullptr, units);
    ASSERT_NE(text, nullptr);
    // text + units + 1 is the address just past the closing NUL, so the string lies below the
    // limit to its very end, not only at its start.
    EXPECT_LE(reinterpret_cast<uintptr_t>(text + units + 1), 0xFFFFFFFFu);
    EXPECT_EQ(byte_length_prefix(text), units * 2);
    // Writing the last unit proves that the memory is really there, and the NUL after it must
    // still be intact.
    text[units - 1] = u'x';
    EXPECT_EQ(text[units], u'\0');
    SysFreeString(text);
  }
}

}  // namespace
