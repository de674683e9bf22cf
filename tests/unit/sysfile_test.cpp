// The byte road of text: byte forms on files and pipes, positions after reads, what pipes keep, errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "osapi.h"
#include "rtl_env.h"

namespace paramlab {
namespace {

using testing::bytes;

// Tests work on one temporary file or on pipes, through handles kept in open_. TearDown closes
// whatever is listed there, so a test that closes a handle itself must also take it off the list;
// otherwise its value would be closed twice, perhaps after another object has taken it.
class ByteRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::bind_runtime_conversions(); }
  void SetUp() override {
    INOUTRES() = 0;
    ERRNO() = 0;
    // The test's name keeps tests apart and the run's tag keeps runs apart.
    path_ = (std::filesystem::temp_directory_path() /
             ("paramlab-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              testing::run_tag()))
                .string();
  }
  void TearDown() override {
    // Handles go before the file, since Windows does not remove a file held open without delete
    // sharing.
    for (uint32_t h : open_) CloseHandle(os_handle(h));
    std::filesystem::remove(path_);
    INOUTRES() = 0;
    DEFAULTFILEENCODING = FE8BIT;
  }

  uint32_t open_file(DWORD access, DWORD disposition) {
    // Sharing both ways lets content() read, and open_with rewrite, the file while an earlier
    // handle to it is still open.
    HANDLE h = CreateFileA(path_.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    open_.push_back(os_handle_value(h));
    return os_handle_value(h);
  }
  uint32_t create() { return open_file(GENERIC_WRITE, CREATE_ALWAYS); }
  uint32_t open_with(const std::vector<uint8_t>& content) {
    // Binary mode keeps \r\n and other bytes as given, and the stream is closed at the end of the
    // statement, before the file is opened for reading.
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return open_file(GENERIC_READ, OPEN_EXISTING);
  }
  std::vector<uint8_t> content() {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the ends through references because ASSERT_TRUE needs a function returning void.
  void make_pipe(uint32_t& read_end, uint32_t& write_end) {
    HANDLE r, w;
    ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
    read_end = os_handle_value(r);
    write_end = os_handle_value(w);
    open_.push_back(read_end);
    open_.push_back(write_end);
  }
  void put(uint32_t h, const std::vector<uint8_t>& b) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(os_handle(h), b.data(), static_cast<DWORD>(b.size()), &n, nullptr));
  }
  // A move by 0 from the current place changes nothing and returns the position.
  int64_t position(uint32_t h) { return SetFilePointer(os_handle(h), 0, nullptr, FILE_CURRENT); }
  // The capacity is in UTF-16 units, and the result is cut to the units delivered, so an empty
  // string means the end of input.
  std::u16string read(uint32_t h, int32_t capacity, TFILEENCODING e) {
    std::u16string buffer(static_cast<size_t>(capacity), u'\0');
    buffer.resize(static_cast<size_t>(DO_READ_TEXT(h, buffer.data(), capacity, e)));
    return buffer;
  }

  std::string path_;
  std::vector<uint32_t> open_;
};

TEST_F(ByteRoad, WritesEachFormWithoutByteOrderMark) {
  const struct {
    TFILEENCODING e;
    std::vector<uint8_t> out;
  } cases[] = {
      {FE8BIT, bytes({0x41, 0x42, 0x0D, 0x0A})},
      {FEUTF8, bytes({0x41, 0x42, 0x0D, 0x0A})},
      {FEUTF16, bytes({0x41, 0, 0x42, 0, 0x0D, 0, 0x0A, 0})},
  };
  for (const auto& c : cases) {
    uint32_t h = create();
    // The result counts units, not bytes: it is 4 also for UTF-16, where 8 bytes are written.
    EXPECT_EQ(DO_WRITE_TEXT(h, u"AB\r\n", 4, c.e), 4);
    CloseHandle(os_handle(h));
    open_.pop_back();
    EXPECT_EQ(content(), c.out) << c.e;
  }
}

TEST_F(ByteRoad, FullBufferOfThreeByteUnitsIs768Bytes) {
  uint32_t h = create();
  std::u16string units(256, u'\u20AC');
  EXPECT_EQ(DO_WRITE_TEXT(h, units.data(), 256, FEUTF8), 256);
  // The euro sign takes three bytes in UTF-8, so 256 units make 256 * 3 = 768 bytes, all from one
  // call.
  EXPECT_EQ(content().size(), 768u);
}

TEST_F(ByteRoad, DefaultFormIsTakenAtEachTransfer) {
  uint32_t h = create();
  DEFAULTFILEENCODING = FEUTF8;
  DO_WRITE_TEXT(h, u"\u0105", 1, FEDEFAULT);
  DEFAULTFILEENCODING = FEUTF16;
  DO_WRITE_TEXT(h, u"\u0105", 1, FEDEFAULT);
  // U+0105 is C4 85 in UTF-8 and 05 01 in little-endian UTF-16. Both forms in one file show that
  // FEDEFAULT is resolved at each call, not when the file is opened.
  EXPECT_EQ(content(), bytes({0xC4, 0x85, 0x05, 0x01}));
}

TEST_F(ByteRoad, EmptyFileReadsNothingInEveryForm) {
  uint32_t h = open_with({});
  for (TFILEENCODING e : {FE8BIT, FEUTF8, FEUTF16}) EXPECT_EQ(read(h, 256, e), u"");
  EXPECT_EQ(INOUTRES(), 0);
}

TEST_F(ByteRoad, Utf8ReadOf1000BytesComesIn256Pieces) {
  uint32_t h = open_with(std::vector<uint8_t>(1000, 'x'));
  int64_t expected_position = 0;
  // 1000 = 3 * 256 + 232, and then nothing. The position must match the characters delivered so
  // far, so a read leaves the file no further on than its text.
  for (size_t expected : {256u, 256u, 256u, 232u, 0u}) {
    EXPECT_EQ(read(h, 256, FEUTF8).size(), expected);
    expected_position += static_cast<int64_t>(expected);
    EXPECT_EQ(position(h), expected_position);
  }
}

TEST_F(ByteRoad, Utf8FileCutInsideASequence) {
  uint32_t h = open_with(bytes({0x41, 0x42, 0xE2, 0x82}));
  // E2 82 lacks its third byte and the file ends there, so it is dropped without a replacement
  // character; the next read is empty, so a reading loop ends.
  EXPECT_EQ(read(h, 256, FEUTF8), u"AB");
  EXPECT_EQ(read(h, 256, FEUTF8), u"");
}

TEST_F(ByteRoad, Utf8IllFormedAmidTheTextReadsAsReplacement) {
  uint32_t h = open_with(bytes({0x41, 0xC4, 0x41, 0x0D, 0x0A}));
  // C4 wants a continuation byte but 0x41 follows. Only C4 becomes U+FFFD; the A after it is kept.
  EXPECT_EQ(read(h, 256, FEUTF8), u"A\uFFFDA\r\n");
}

TEST_F(ByteRoad, ByteOrderMarksAreCharacters) {
  uint32_t h = open_with(bytes({0xEF, 0xBB, 0xBF, 0x41}));
  EXPECT_EQ(read(h, 256, FEUTF8), u"\uFEFFA");
  // Rewrites the same path while h is still open. The five bytes make two units and one byte over.
  uint32_t g = open_with(bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}));
  EXPECT_EQ(read(g, 256, FEUTF16), u"\uFEFFA") << "the odd last byte of a file is dropped";
}

TEST_F(ByteRoad, EightBitReadMovesBackOverACutCharacter) {
  if (GetACP() != CP_UTF8) GTEST_SKIP() << "the ANSI code page is not multi-byte";
  // A character split by the buffer's end is read whole next time.
  uint32_t h = open_with(bytes({'a', 'a', 'a', 0xE2, 0x82, 0xAC}));
  // The first read meets E2 without the rest of its sequence, gives "aaa" and goes back to offset
  // 3, where the second read finds all of E2 82 AC.
  EXPECT_EQ(read(h, 4, FE8BIT), u"aaa");
  EXPECT_EQ(read(h, 4, FE8BIT), u"\u20AC");
}

TEST_F(ByteRoad, PipeKeepsWhatACharacterLacksForTheNextRead) {
  uint32_t r, w;
  make_pipe(r, w);
  // Bytes are put in before each read, because a read from an empty pipe with an open writer would
  // wait. Each form below uses up what was held over, so the next one starts with nothing left.
  put(w, bytes({0x41, 0xE2}));
  EXPECT_EQ(read(r, 256, FEUTF8), u"A");
  put(w, bytes({0x82, 0xAC, 0x42}));
  EXPECT_EQ(read(r, 256, FEUTF8), u"\u20ACB");

  if (GetACP() == CP_UTF8) {
    put(w, bytes({0x43, 0xC4}));
    EXPECT_EQ(read(r, 256, FE8BIT), u"C");
    put(w, bytes({0x85}));
    EXPECT_EQ(read(r, 256, FE8BIT), u"\u0105");
  }

  put(w, bytes({0x41, 0x00, 0x42}));
  // 41 00 is a whole unit; the lone 42 waits until 00 completes it as B.
  EXPECT_EQ(read(r, 256, FEUTF16), u"A");
  put(w, bytes({0x00}));
  EXPECT_EQ(read(r, 256, FEUTF16), u"B");
}

TEST_F(ByteRoad, PipeReadDeliversWholeBufferWithoutLoss) {
  uint32_t r, w;
  make_pipe(r, w);
  std::vector<uint8_t> many(600, 'y');
  put(w, many);
  size_t total = 0;
  // The three reads can take 256, 256 and 88 units. A fourth would wait, as the writer is still
  // open.
  for (int i = 0; i < 3; ++i) total += read(r, 256, FEUTF8).size();
  EXPECT_EQ(total, 600u);
}

TEST_F(ByteRoad, ClosedWriterIsTheEndOfInput) {
  uint32_t r, w;
  make_pipe(r, w);
  put(w, bytes({0x41}));
  CloseHandle(os_handle(w));
  std::erase(open_, w);
  // A byte written before the close is still delivered; only then does the pipe read as ended,
  // without an error code.
  EXPECT_EQ(read(r, 256, FE8BIT), u"A");
  EXPECT_EQ(read(r, 256, FE8BIT), u"");
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(ERRNO(), 0);
}

TEST_F(ByteRoad, WriteToAPipeWithoutReaderFailsWithBrokenPipe) {
  uint32_t r, w;
  make_pipe(r, w);
  CloseHandle(os_handle(r));
  std::erase(open_, r);
  EXPECT_EQ(DO_WRITE_TEXT(w, u"x", 1, FE8BIT), 0);
  EXPECT_TRUE(INOUTRES() == ERROR_BROKEN_PIPE || INOUTRES() == ERROR_NO_DATA)
      << INOUTRES();  // no data: the pipe is being closed
}

TEST_F(ByteRoad, CloseLeavesDevicesOpenAndClosesFiles) {
  uint32_t h = create();
  EXPECT_FALSE(DO_ISDEVICE(h));
  DO_CLOSE(h);
  open_.pop_back();
  DWORD n;
  // The write must fail, which shows that DO_CLOSE really closed the file's handle.
  EXPECT_FALSE(WriteFile(os_handle(h), "x", 1, &n, nullptr));
}

// What a read knows of a handle (whether it can move back) belongs to the object the handle names:
// after the handle is closed, a new object with the same value is a stranger.
TEST_F(ByteRoad, AHandleValueClosedAndTakenAgainIsAskedAboutAfresh) {
  uint32_t h = open_with(bytes({'a', 'b'}));
  EXPECT_EQ(read(h, 256, FEUTF8), u"ab");
  DO_CLOSE(h);
  open_.pop_back();
  uint32_t r, w;
  make_pipe(r, w);
  // The case arises only if the system gives the closed value out again. Both ends are already in
  // open_, so TearDown closes them after a skip too.
  if (r != h) GTEST_SKIP() << "the pipe's read end did not take the closed value";
  // A cut sequence is kept for the next read on a pipe; a file would move back over it, which a
  // pipe refuses.
  put(w, bytes({0x41, 0xE2}));
  EXPECT_EQ(read(r, 256, FEUTF8), u"A");
  // No error code shows that the read did not try to move back, as it could have done on the file
  // that had this value before.
  EXPECT_EQ(INOUTRES(), 0);
  put(w, bytes({0x82, 0xAC}));
  EXPECT_EQ(read(r, 256, FEUTF8), u"\u20AC");
  EXPECT_EQ(INOUTRES(), 0);
}

}  // namespace
}  // namespace paramlab
