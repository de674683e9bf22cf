// Untyped files: assigning, opening by record size, reading records, sizes and positions past 4 GiB.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "file_fixture.h"
#include "sysfile/sysfile_seek.h"

namespace paramlab {
namespace {

class Untyped : public testing::NamedFileTest {
 protected:
  void TearDown() override {
    INOUTRES() = 0;
    if (f.MODE != FMCLOSED && f.MODE != 0) CLOSE(f);
    NamedFileTest::TearDown();
  }
  // The result code of what the call left, cleared for the next.
  static uint16_t result() {
    uint16_t r = INOUTRES();
    INOUTRES() = 0;
    return r;
  }
  void open(const std::string& name, int32_t record_size) {
    ASSIGN(f, path(name).c_str());
    RESET(f, record_size);
  }

  FILEREC f{};
};

TEST_F(Untyped, AssignPreparesAClosedRecord) {
  std::memset(&f, 0x5A, sizeof f);
  ASSIGN(f, "dir/name");
  EXPECT_EQ(f.HANDLE, UNUSEDHANDLE);
  EXPECT_EQ(f.MODE, FMCLOSED);
  EXPECT_EQ(f.RECSIZE, 0);
  EXPECT_EQ(std::u16string(f.NAME), u"dir/name");
  EXPECT_EQ(f.USERDATA[31], 0);
}

TEST_F(Untyped, RecordSizeZeroOpensNothing) {
  make("f", "data");
  open("f", 0);
  EXPECT_EQ(result(), io_result::file_not_found);
  EXPECT_EQ(f.MODE, FMCLOSED);
  EXPECT_EQ(f.HANDLE, UNUSEDHANDLE);
}

TEST_F(Untyped, ReadsWholeRecordsAndSaysWhenFewerCame) {
  make("f", "0123456789");
  open("f", 4);
  ASSERT_EQ(result(), 0);
  EXPECT_EQ(f.MODE, FMINOUT);  // the initial FILEMODE reads and writes
  char buffer[16] = {};
  int32_t done = -1;
  BLOCKREAD(f, buffer, 3, done);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  BLOCKREAD(f, buffer, 1, done);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(result(), 0);
  SEEK(f, 1);
  BLOCKREAD(f, buffer, 1);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(std::string(buffer, 4), "4567");
  BLOCKREAD(f, buffer, 1);
  EXPECT_EQ(result(), io_result::read_short);  // at the end of the file
}

TEST_F(Untyped, OperationsCheckTheMode) {
  make("f", "abcd");
  char buffer[4];
  int32_t done;
  ASSIGN(f, path("f").c_str());
  const struct {
    const char* what;
    void (*call)(FILEREC&);
  } on_closed[] = {
      {"read",
       [](FILEREC& r) {
         char b[4];
         int32_t n;
         BLOCKREAD(r, b, 1, n);
       }},
      {"size", [](FILEREC& r) { EXPECT_EQ(FILESIZE(r), 0); }},
      {"seek", [](FILEREC& r) { SEEK(r, 0); }},
      {"close", [](FILEREC& r) { CLOSE(r); }},
  };
  for (const auto& c : on_closed) {
    c.call(f);
    EXPECT_EQ(result(), io_result::file_not_open) << c.what << " on a closed file";
  }
  FILEMODE = file_access::write;
  RESET(f, 1);
  ASSERT_EQ(result(), 0);
  BLOCKREAD(f, buffer, 1, done);
  EXPECT_EQ(result(), io_result::file_not_open_for_input);
  EXPECT_EQ(FILESIZE(f), 4);
  RESET(f, 2);  // an open file is closed first
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(FILESIZE(f), 2);
  f.MODE = 0;
  RESET(f, 1);
  EXPECT_EQ(result(), io_result::file_not_assigned);
}

TEST_F(Untyped, AnEarlierResultCodeStopsEveryOperation) {
  make("f", "abcd");
  INOUTRES() = 7;
  ASSIGN(f, path("f").c_str());
  RESET(f, 1);
  EXPECT_EQ(f.MODE, 0);
  EXPECT_EQ(result(), 7);
}

TEST_F(Untyped, SizesAndPositionsBeyondFourGiB) {
  // A sparse file: a mark of one record at 5 GiB, nothing written before it.
  const int64_t mark = int64_t{5} << 30;
  HANDLE h = CreateFileA(path("big").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER at;
  at.QuadPart = mark;
  ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "ABCDEFGH", 8, &written, nullptr));
  CloseHandle(h);

  FILEMODE = FMSHAREDENYNONE;  // read only
  open("big", 8);
  ASSERT_EQ(result(), 0);
  EXPECT_EQ(FILESIZE(f), mark / 8 + 1);
  EXPECT_EQ(DO_FILEPOS(f.HANDLE), 0);  // the size does not move the position
  SEEK(f, mark / 8);
  char record[8];
  BLOCKREAD(f, record, 1);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(std::string(record, 8), "ABCDEFGH");
  EXPECT_EQ(DO_FILEPOS(f.HANDLE), mark + 8);
}

TEST_F(Untyped, CloseLeavesAStandardHandleOpen) {
  const uint32_t saved = STDINPUTHANDLE;
  make("f", "x");
  HANDLE h = CreateFileA(path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  STDINPUTHANDLE = os_handle_value(h);
  FILEMODE = FMSHAREDENYNONE;
  ASSIGN(f, "");
  RESET(f, 1);
  ASSERT_EQ(f.HANDLE, STDINPUTHANDLE);
  CLOSE(f);
  EXPECT_EQ(result(), 0);
  char c = 0;
  EXPECT_EQ(DO_READ(STDINPUTHANDLE, &c, 1), 1);
  EXPECT_EQ(c, 'x');
  CloseHandle(h);
  STDINPUTHANDLE = saved;
}

// A name longer than the record holds is refused: cut to the record's 255 characters it would
// name another file, which here exists.
TEST_F(Untyped, ANameTooLongIsRefusedNotCut) {
  std::string cut = path("");
  cut += std::string(255 - cut.size(), 'a');
  std::filesystem::path shorter(cut);
  make(shorter.filename().string(), "another file");
  open(shorter.filename().string() + "b", 1);
  EXPECT_EQ(result(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_EQ(f.MODE, FMCLOSED);
  EXPECT_EQ(f.NAME[0], 0);
  ASSIGN(f, cut.c_str());  // 255 characters fit
  RESET(f, 1);
  EXPECT_EQ(result(), 0);
}

// Without the 64-bit function, positions go through SetFilePointer: the same answers within 2 GiB,
// and a failure (never a wrong position) beyond.
TEST_F(Untyped, PositionsWithoutTheSixtyFourBitFunction) {
  make("f", "0123456789");
  FILEMODE = FMSHAREDENYNONE;
  open("f", 2);
  ASSERT_EQ(result(), 0);
  const auto saved = SETFILEPOINTEREX;
  for (bool sixty_four : {true, false}) {
    SETFILEPOINTEREX = sixty_four ? saved : nullptr;
    SCOPED_TRACE(sixty_four ? "SetFilePointerEx" : "SetFilePointer");
    SEEK(f, 1);
    EXPECT_EQ(DO_FILEPOS(f.HANDLE), 2);
    EXPECT_EQ(FILESIZE(f), 5);
    EXPECT_EQ(DO_FILEPOS(f.HANDLE), 2);
    char record[2];
    BLOCKREAD(f, record, 1);
    EXPECT_EQ(std::string(record, 2), "23");
    EXPECT_EQ(DO_SEEKEND(f.HANDLE), 10);
    EXPECT_EQ(result(), 0);
  }
  // 5 GiB, whose low 32 bits are 1 GiB: refused, the position stays.
  const int64_t records = (int64_t{5} << 30) / 2;
  SEEK(f, records);
  EXPECT_EQ(result(), ERROR_INVALID_PARAMETER);
  SETFILEPOINTEREX = saved;
  EXPECT_EQ(DO_FILEPOS(f.HANDLE), 10);
  SEEK(f, records);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(DO_FILEPOS(f.HANDLE), int64_t{5} << 30);
}

// A pipe has no size: FILESIZE gives 0 records and a result code, never a negative count.
TEST_F(Untyped, SizeOfAPipeIsNoRecordsAndAnError) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  const uint32_t saved = STDINPUTHANDLE;
  STDINPUTHANDLE = os_handle_value(r);
  FILEMODE = file_access::read;
  ASSIGN(f, "");
  RESET(f, 1);
  ASSERT_EQ(result(), 0);
  EXPECT_EQ(FILESIZE(f), 0);
  EXPECT_NE(result(), 0);
  CLOSE(f);
  CloseHandle(r);
  CloseHandle(w);
  STDINPUTHANDLE = saved;
}

// A pipe hands over what has arrived so far: records asked for are read whole, across reads, and
// none of their bytes is lost between two reads.
TEST_F(Untyped, RecordsFromAPipeAreNotCutBetweenReads) {
  HANDLE r, w;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));
  const uint32_t saved = STDINPUTHANDLE;
  STDINPUTHANDLE = os_handle_value(r);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(w, "abc", 3, &n, nullptr));  // the first read finds less than a record
  std::thread writer([w] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DWORD m = 0;
    WriteFile(w, "defghij", 7, &m, nullptr);
    CloseHandle(w);
  });
  FILEMODE = file_access::read;
  ASSIGN(f, "");
  RESET(f, 4);
  ASSERT_EQ(result(), 0);
  char buffer[12] = {};
  int32_t done = -1;
  BLOCKREAD(f, buffer, 2, done);
  EXPECT_EQ(result(), 0);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  BLOCKREAD(f, buffer, 2, done);  // the writer has gone: two bytes are left, no whole record
  EXPECT_EQ(done, 0);
  EXPECT_EQ(std::string(buffer, 2), "ij");
  writer.join();
  CLOSE(f);
  CloseHandle(r);
  STDINPUTHANDLE = saved;
}

}  // namespace
}  // namespace paramlab
