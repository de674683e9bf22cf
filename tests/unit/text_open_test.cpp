// Text files opened by name: each byte form written and read back, files other programs wrote,
// append, the open's result codes, and reads of a file and of a pipe piece by piece.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "file_fixture.h"
#include "sysfile/sysfile_seek.h"

namespace paramlab {
namespace {

class TextByName : public testing::NamedFileTest {
 protected:
  void TearDown() override {
    INOUTRES() = 0;
    if (f.MODE == FMINPUT || f.MODE == FMOUTPUT) CLOSE(f);
    DEFAULTFILEENCODING = FE8BIT;
    NamedFileTest::TearDown();
  }
  static uint16_t result() {
    uint16_t r = INOUTRES();
    INOUTRES() = 0;
    return r;
  }
  void open(const std::string& name, int32_t mode, TFILEENCODING encoding = FEDEFAULT) {
    ASSIGN(f, path(name).c_str());
    f.ENCODING = encoding;
    OPENTEXT(f, mode);
  }
  void write(const std::u16string& text) {
    write_text_widestr(0, f, WideString(text.data(), static_cast<int32_t>(text.size())));
  }
  // Every refill until the end of the file, through the slot the open installed.
  std::u16string read_all() {
    std::u16string all;
    for (;;) {
      f.INOUTFUNC(f);
      if (f.BUFEND == 0) return all;
      all.append(f.BUFPTR, f.BUFPTR + f.BUFEND);
    }
  }

  TEXTREC f{};
};

std::string as_bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

// The 8-bit form is the system's code page, whose bytes for other characters differ between systems.
TEST_F(TextByName, EachByteFormIsWrittenAndReadBack) {
  const std::u16string text = u"A\u0105\u20AC\U0001F600\r\n";
  const struct {
    TFILEENCODING e;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {FE8BIT, u"AB\r\n", "AB\r\n"},
      {FEUTF8, text, as_bytes({0x41, 0xC4, 0x85, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x0D, 0x0A})},
      {FEUTF16, text, as_bytes({0x41, 0, 0x05, 0x01, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE, 0x0D, 0, 0x0A, 0})},
  };
  for (const auto& c : cases) {
    open("f", FMOUTPUT, c.e);
    ASSERT_EQ(result(), 0);
    EXPECT_EQ(f.MODE, FMOUTPUT);
    write(c.text);
    CLOSE(f);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(f.MODE, FMCLOSED);
    EXPECT_EQ(content("f"), c.bytes) << "form " << c.e;
    open("f", FMINPUT, c.e);
    ASSERT_EQ(result(), 0);
    EXPECT_EQ(f.MODE, FMINPUT);
    EXPECT_EQ(read_all(), c.text) << "form " << c.e;
    CLOSE(f);
  }
}

TEST_F(TextByName, DefaultFormIsTakenAtEachTransfer) {
  DEFAULTFILEENCODING = FEUTF16;
  open("f", FMOUTPUT);
  write(u"\u0105");
  FLUSH(f);
  DEFAULTFILEENCODING = FEUTF8;
  write(u"\u0105");
  CLOSE(f);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(content("f"), as_bytes({0x05, 0x01, 0xC4, 0x85}));
  open("f", FMINPUT);
  DEFAULTFILEENCODING = FEUTF16;
  f.BUFSIZE = 1;  // one unit a refill
  f.INOUTFUNC(f);
  EXPECT_EQ(f.BUFPTR[0], u'\u0105');
  DEFAULTFILEENCODING = FEUTF8;
  f.INOUTFUNC(f);
  EXPECT_EQ(f.BUFPTR[0], u'\u0105');
}

TEST_F(TextByName, FilesOtherProgramsWroteReadRight) {
  const std::u16string lf = u"A\u0105\u20AC\U0001F600\nz\n";
  const std::u16string crlf_bom = u"\uFEFFA\u0105\u20AC\U0001F600\r\nz\r\n";
  const struct {
    const char* name;
    TFILEENCODING e;
    const std::u16string& text;
  } cases[] = {
      {"utf8_lf.txt", FEUTF8, lf},
      {"utf8_crlf_bom.txt", FEUTF8, crlf_bom},
      {"utf16_lf.txt", FEUTF16, lf},
      {"utf16_crlf_bom.txt", FEUTF16, crlf_bom},
  };
  for (const auto& c : cases) {
    ASSIGN(f, (std::string(PARAMLAB_FOREIGN_FILES) + "/" + c.name).c_str());
    f.ENCODING = c.e;
    OPENTEXT(f, FMINPUT);
    ASSERT_EQ(result(), 0) << c.name;
    EXPECT_EQ(read_all(), c.text) << c.name;
    CLOSE(f);
  }
}

TEST_F(TextByName, AppendKeepsWhatWasThere) {
  make("f", "abc\r\n");
  open("f", FMAPPEND, FEUTF8);
  ASSERT_EQ(result(), 0);
  EXPECT_EQ(f.MODE, FMOUTPUT);
  write(u"de");
  writeln_end(f);
  CLOSE(f);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(content("f"), "abc\r\nde\r\n");
}

TEST_F(TextByName, FailedOpensLeaveTheFileClosed) {
  make("f", "x");
  const struct {
    const char* what;
    std::string name;
    int32_t mode;
    uint16_t code;
  } cases[] = {
      {"missing file", path("missing"), FMINPUT, io_result::file_not_found},
      {"missing file, append", path("missing"), FMAPPEND, io_result::file_not_found},
      {"missing directory", path("nodir/f"), FMOUTPUT, ERROR_PATH_NOT_FOUND},
      {"a mode the open does not know", path("f"), FMINOUT, io_result::file_not_assigned},
      {"a name too long", path("") + std::string(300, 'n'), FMOUTPUT, ERROR_FILENAME_EXCED_RANGE},
  };
  for (const auto& c : cases) {
    ASSIGN(f, c.name.c_str());
    OPENTEXT(f, c.mode);
    EXPECT_EQ(result(), c.code) << c.what;
    EXPECT_EQ(f.MODE, FMCLOSED) << c.what;
  }
  EXPECT_EQ(entries(), 1u);  // nothing was created

  TEXTREC unassigned{};
  OPENTEXT(unassigned, FMINPUT);
  EXPECT_EQ(result(), io_result::file_not_assigned);
  // An earlier result code opens nothing.
  ASSIGN(f, path("new").c_str());
  INOUTRES() = 7;
  REWRITE(f);
  OPENTEXT(f, FMOUTPUT);
  EXPECT_EQ(result(), 7);
  EXPECT_EQ(f.MODE, FMCLOSED);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(TextByName, RewriteOfAnOpenFileClosesItFirst) {
  open("f", FMOUTPUT, FEUTF8);
  write(u"first");
  REWRITE(f);
  EXPECT_EQ(result(), 0);
  write(u"second");
  CLOSE(f);
  EXPECT_EQ(content("f"), "second");
}

TEST_F(TextByName, Utf8FileComesInBuffersWithThePositionRightAfterEach) {
  make("f", std::string(1000, 'x'));
  open("f", FMINPUT, FEUTF8);
  ASSERT_EQ(result(), 0);
  int64_t position = 0;
  for (int32_t expected : {256, 256, 256, 232, 0}) {
    f.INOUTFUNC(f);
    EXPECT_EQ(f.BUFEND, expected);
    position += expected;
    EXPECT_EQ(DO_FILEPOS(f.HANDLE), position);
  }
}

// The empty name opens the standard input: here a pipe, which cannot move back over what a
// read did not convert.
TEST_F(TextByName, Utf8ThroughAPipeLosesNothing) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  const uint32_t saved = STDINPUTHANDLE;
  const bool saved_console = STDINPUTISCONSOLE;
  STDINPUTHANDLE = os_handle_value(r);
  STDINPUTISCONSOLE = false;
  std::string sent;
  for (int i = 0; i < 1000; ++i) sent += static_cast<char>('a' + i % 26);
  std::thread writer([&] {
    DWORD n = 0;
    WriteFile(w, sent.data(), static_cast<DWORD>(sent.size()), &n, nullptr);
    CloseHandle(w);
  });
  ASSIGN(f, "");
  f.ENCODING = FEUTF8;
  OPENTEXT(f, FMINPUT);
  ASSERT_EQ(result(), 0);
  EXPECT_EQ(f.HANDLE, STDINPUTHANDLE);
  std::u16string got = read_all();
  writer.join();
  EXPECT_EQ(got, std::u16string(sent.begin(), sent.end()));
  EXPECT_EQ(result(), 0);
  CLOSE(f);  // a standard handle stays open
  CloseHandle(r);
  STDINPUTHANDLE = saved;
  STDINPUTISCONSOLE = saved_console;
}

// A writer that hands its bytes over one at a time: a read from the pipe may bring no more than
// the first bytes of a character, which is not the end of the input.
TEST_F(TextByName, CharactersCutByPipeReadsArriveWhole) {
  const std::u16string text = u"a\u0105\u20AC\U0001F600z";
  const std::string utf8 = "a\xC4\x85\xE2\x82\xAC\xF0\x9F\x98\x80z";
  const struct {
    TFILEENCODING e;
    std::string bytes;
  } cases[] = {
      {FEUTF8, utf8},
      {FEUTF16, std::string(reinterpret_cast<const char*>(text.data()), 2 * text.size())},
      {FE8BIT, utf8},  // where the system's code page is UTF-8
  };
  const uint32_t saved = STDINPUTHANDLE;
  const bool saved_console = STDINPUTISCONSOLE;
  STDINPUTISCONSOLE = false;
  for (const auto& c : cases) {
    if (c.e == FE8BIT && GetACP() != CP_UTF8) continue;
    HANDLE r, w;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    STDINPUTHANDLE = os_handle_value(r);
    std::thread writer([&] {
      for (char b : c.bytes) {
        DWORD n = 0;
        WriteFile(w, &b, 1, &n, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      CloseHandle(w);
    });
    ASSIGN(f, "");
    f.ENCODING = c.e;
    OPENTEXT(f, FMINPUT);
    ASSERT_EQ(result(), 0);
    std::u16string got = read_all();
    writer.join();
    EXPECT_EQ(got, text) << "form " << c.e;
    EXPECT_EQ(result(), 0);
    CLOSE(f);
    CloseHandle(r);
  }
  STDINPUTHANDLE = saved;
  STDINPUTISCONSOLE = saved_console;
}

// A file opened by name on a device (the null device) owns its handle like any other: closing the
// file closes it, or each open and close would keep one more handle of the process.
TEST_F(TextByName, ClosingAFileOnADeviceClosesItsHandle) {
  const char* device = os_path_separator == u'/' ? "/dev/null" : "NUL";
  ASSIGN(f, device);
  REWRITE(f);
  ASSERT_EQ(result(), 0);
  const uint32_t written = f.HANDLE;
  EXPECT_TRUE(DO_ISDEVICE(written));
  CLOSE(f);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(GetFileType(os_handle(written)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));

  FILEREC u{};
  FILEMODE = file_access::read;
  ASSIGN(u, device);
  RESET(u, 1);
  ASSERT_EQ(result(), 0);
  const uint32_t read = u.HANDLE;
  CLOSE(u);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(GetFileType(os_handle(read)), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
}

}  // namespace
}  // namespace paramlab
