// Opening handles by name: standard handles for the empty name, separators, append, errors, sharing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "emulator.h"
#include "file_fixture.h"
#include "sysfile/sysfile_open.h"
#include "sysfile/sysfile_seek.h"

namespace paramlab {
namespace {

constexpr int32_t READ = OPEN_NO_CLOSE | file_access::read;  // what a text file opens for input with
constexpr int32_t REWRITE_FLAGS = OPEN_NO_CLOSE | OPEN_CREATE | file_access::write;  // for output
constexpr int32_t APPEND = OPEN_NO_CLOSE | OPEN_APPEND | file_access::write;         // for append

// Widens byte by byte without decoding, so it fits ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The two fields that DO_OPEN works on. A fresh record is closed and holds no handle.
struct Record {
  uint32_t HANDLE = UNUSEDHANDLE;
  int32_t MODE = FMCLOSED;
};

// Tests open through `open` into a or b and close through `close`; what is still open at the end
// is closed in TearDown, ahead of the base class's own. Records local to a test are not covered,
// so a test that opens a real file into one must close it itself.
class DoOpen : public testing::NamedFileTest {
 protected:
  void TearDown() override {
    for (Record* r : {&a, &b})
      if (r->HANDLE != UNUSEDHANDLE && r->HANDLE != 0 && r->MODE != FMCLOSED) CloseHandle(os_handle(r->HANDLE));
    NamedFileTest::TearDown();
  }
  // Opens the path into r; returns the result code.
  uint16_t open(Record& r, const std::string& name, int32_t flags) {
    // Zeroed before the call so that an earlier code is not taken for this one's, and again after
    // it so that a failure does not reach the next operation.
    INOUTRES() = 0;
    // A writable copy, because DO_OPEN changes separators in the name it is given.
    std::u16string n = wide(name);
    DO_OPEN(r, n.data(), flags);
    uint16_t result = INOUTRES();
    INOUTRES() = 0;
    // TearDown judges by MODE, so a record whose open failed must not look open.
    if (result != 0) r.MODE = FMCLOSED;
    return result;
  }
  void close(Record& r) {
    DO_CLOSE(r.HANDLE);
    // Back to a fresh record, so that it can be opened again and TearDown does not close the
    // handle a second time.
    r = Record{};
  }

  Record a, b;
};

TEST_F(DoOpen, EmptyNameGivesTheStandardHandlesAndCreatesNothing) {
  const uint32_t saved_in = STDINPUTHANDLE, saved_out = STDOUTPUTHANDLE;
  // Made-up values, so that a match can only come from these variables. They are never used for a
  // transfer or closed, as each record below is local.
  STDINPUTHANDLE = 0x1230;
  STDOUTPUTHANDLE = 0x4560;
  const struct {
    int32_t flags;
    uint32_t handle;
    int32_t mode;
  } cases[] = {
      {READ, 0x1230, FMINPUT},
      {REWRITE_FLAGS, 0x4560, FMOUTPUT},
      {OPEN_NO_CLOSE | file_access::read_write, 0x4560, FMINOUT},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  // With the empty directory as the current one, a file created by mistake would show up in
  // entries().
  std::filesystem::current_path(dir_);
  for (const auto& c : cases) {
    Record r;
    char16_t empty[1] = {0};
    DO_OPEN(r, empty, c.flags);
    EXPECT_EQ(INOUTRES(), 0);
    EXPECT_EQ(r.HANDLE, c.handle);
    EXPECT_EQ(r.MODE, c.mode);
  }
  EXPECT_EQ(entries(), 0u);
  std::filesystem::current_path(before);
  STDINPUTHANDLE = saved_in;
  STDOUTPUTHANDLE = saved_out;
}

TEST_F(DoOpen, EitherSeparatorOpensTheFileAndTheNameIsChangedInPlace) {
  std::filesystem::create_directory(dir_ / "sub");
  make("sub/f", "x");
  // The separator this system does not use: a backslash on Linux, a slash on Windows.
  constexpr char16_t other = os_path_separator == u'/' ? u'\\' : u'/';
  std::u16string name = wide(path("sub")) + other + u"f";
  DO_OPEN(a, name.data(), READ);
  EXPECT_EQ(INOUTRES(), 0);
  EXPECT_EQ(a.MODE, FMINPUT);
  // The name is corrected in the caller's own buffer, one unit for one, so its length stays the
  // same.
  EXPECT_EQ(name.find(other), std::u16string::npos);
  char c = 0;
  EXPECT_EQ(DO_READ(a.HANDLE, &c, 1), 1);
  EXPECT_EQ(c, 'x');
}

TEST_F(DoOpen, AppendPositionsAtTheEndAndKeepsWhatWasThere) {
  make("f", "abc");
  ASSERT_EQ(open(a, path("f"), APPEND), 0);
  EXPECT_EQ(a.MODE, FMOUTPUT);
  // The position is already 3, behind "abc", before anything is written; "de" then lands at
  // offsets 3 and 4.
  EXPECT_EQ(DO_FILEPOS(a.HANDLE), 3);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(os_handle(a.HANDLE), "de", 2, &written, nullptr));
  close(a);
  EXPECT_EQ(content("f"), "abcde");
}

TEST_F(DoOpen, RewriteCreatesOrTruncates) {
  make("old", "previous");
  ASSERT_EQ(open(a, path("old"), REWRITE_FLAGS), 0);
  ASSERT_EQ(open(b, path("new"), REWRITE_FLAGS), 0);
  close(a);
  close(b);
  EXPECT_EQ(content("old"), "");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "new"));
}

// A file that this process may not write, also when it runs with privileges that ignore a file's
// permissions (then a file of the kernel's that nobody may write).
std::string unwritable_file(const std::string& made) {
  std::filesystem::permissions(made, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  // Mode r+ needs write access but neither creates nor truncates, so it tests the permission
  // without harming the file. If it succeeds, the permission bits do not bind this process and the
  // kernel's file is used.
  if (FILE* f = std::fopen(made.c_str(), "r+")) {
    std::fclose(f);
    // Under Wine the Unix root is reached through drive Z:.
    return os_path_separator == u'/' ? "/sys/kernel/uevent_seqnum" : "Z:/sys/kernel/uevent_seqnum";
  }
  return made;
}

TEST_F(DoOpen, FailuresGiveTheResultCodesOfTheSystem) {
  make("readonly", "r");
  const std::string denied = unwritable_file(path("readonly"));
  // A missing file and a missing directory give different codes. The last row names a file that
  // exists, so only its access code can be the cause of the refusal.
  const struct {
    std::string what, name;
    int32_t flags;
    uint16_t code;
  } cases[] = {
      {"missing file, read", path("missing"), READ, io_result::file_not_found},
      {"missing file, append", path("missing"), APPEND, io_result::file_not_found},
      {"missing directory", path("nodir/f"), REWRITE_FLAGS, ERROR_PATH_NOT_FOUND},
      {"directory as a file", dir_.string(), READ, io_result::access_denied},
      {"denied access", denied, REWRITE_FLAGS, io_result::access_denied},
      {"access code 3", path("readonly"), OPEN_NO_CLOSE | file_access::bits, io_result::invalid_access_code},
  };
  for (const auto& c : cases) {
    Record r;
    EXPECT_EQ(open(r, c.name, c.flags), c.code) << c.what;
    EXPECT_EQ(r.MODE, FMCLOSED) << c.what;
  }
  // The append to a missing file must fail without creating it.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  // Write permission comes back before the clean-up, since Windows does not delete a read-only
  // file.
  std::filesystem::permissions(path("readonly"), std::filesystem::perms::owner_all);
}

// What the open hands the selected wide CreateFile: a recording stand-in that fails as a missing file.
struct CreateCall {
  std::u16string name;
  DWORD access = 0, share = 0, creation = 0, attributes = 0;
  bool inherit = false, record_sized = false, no_descriptor = false, no_template = false;
};
// Global, since a plain WINAPI function can carry no state of its own.
CreateCall last_create;
HANDLE WINAPI record_create(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD creation,
                            DWORD attributes, HANDLE template_file) {
  last_create = {reinterpret_cast<const char16_t*>(name),
                 access,
                 share,
                 creation,
                 attributes,
                 security && security->bInheritHandle,
                 security && security->nLength == sizeof(SECURITY_ATTRIBUTES),
                 security && !security->lpSecurityDescriptor,
                 template_file == nullptr};
  // Failing gives the test a known result code and leaves no handle to close.
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

TEST_F(DoOpen, TheSelectedCreateFileGetsAccessSharingCreationAndAnInheritableRecord) {
  const auto saved = CREATEFILEW;
  CREATEFILEW = record_create;
  // Access comes from the flags and sharing from FILEMODE: the first row has read-write in
  // FILEMODE but asks for GENERIC_READ only. Append uses OPEN_EXISTING, so it cannot create a
  // file, while rewrite uses CREATE_ALWAYS.
  const struct {
    int32_t flags;
    uint8_t filemode;
    DWORD access, share, creation;
  } cases[] = {
      {READ, file_access::read_write, GENERIC_READ, 0, OPEN_EXISTING},
      {REWRITE_FLAGS, FMSHAREDENYWRITE, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS},
      {APPEND, FMSHAREDENYNONE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING},
      {OPEN_NO_CLOSE | file_access::read_write, FMSHARECOMPAT, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
       OPEN_EXISTING},
  };
  for (const auto& c : cases) {
    FILEMODE = c.filemode;
    Record r;
    EXPECT_EQ(open(r, "d/f", c.flags), io_result::file_not_found);
    const CreateCall& call = last_create;
    // The slash in "d/f" must arrive as the system's separator, so on Windows the call sees d\f.
    EXPECT_EQ(call.name, std::u16string(u"d") + os_path_separator + u"f");
    EXPECT_EQ(call.access, c.access);
    EXPECT_EQ(call.share, c.share);
    EXPECT_EQ(call.creation, c.creation);
    EXPECT_EQ(call.attributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(call.inherit && call.record_sized && call.no_descriptor && call.no_template);
    EXPECT_EQ(r.HANDLE, UNUSEDHANDLE);
  }
  CREATEFILEW = saved;
}

TEST_F(DoOpen, AnUnassignedRecordIsRefusedBeforeAnyCall) {
  // MODE 0 differs from FMCLOSED, which marks a record ready to be opened. The handle value only
  // shows that the refusal leaves the field alone.
  Record r{0x1234, 0};
  EXPECT_EQ(open(r, path("f"), 0), io_result::file_not_assigned);
  EXPECT_EQ(r.HANDLE, 0x1234u);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "f"));
}

TEST_F(DoOpen, SharingFollowsFileMode) {
  make("f", "kept");
  const struct {
    uint8_t first, second;
    uint16_t code;
  } cases[] = {
      {file_access::read_write, file_access::read_write,
       io_result::access_denied},  // the initial mode shares with no one
      {FMSHAREEXCLUSIVE, FMSHAREDENYNONE, io_result::access_denied},
      {FMSHAREDENYREAD, FMSHAREDENYNONE, io_result::access_denied},          // has the exclusive bit
      {FMSHAREDENYNONE, file_access::read_write, io_result::access_denied},  // an unshared open after a sharing one
      {FMSHAREDENYWRITE, FMSHAREDENYWRITE, 0},
      {FMSHAREDENYNONE, FMSHAREDENYNONE, 0},
      {FMSHARECOMPAT, FMSHARECOMPAT, 0},
  };
  // The file is opened twice within one process, FILEMODE being set before each open. Both are
  // closed at the end of a round, so no share lock reaches the next row.
  for (const auto& c : cases) {
    FILEMODE = c.first;
    ASSERT_EQ(open(a, path("f"), READ), 0);
    FILEMODE = c.second;
    EXPECT_EQ(open(b, path("f"), READ), c.code) << int(c.first) << " then " << int(c.second);
    if (c.code == 0) close(b);
    close(a);
  }
  // A refused rewrite truncates nothing in the Linux layer, which takes the share lock first
  // (under Wine the refused open has already emptied the file); once the file is closed it opens again.
  FILEMODE = file_access::read_write;
  ASSERT_EQ(open(a, path("f"), READ), 0);
  EXPECT_EQ(open(b, path("f"), REWRITE_FLAGS), io_result::access_denied);
  // The separator tells the Linux layer from a Windows build, where the content is not checked.
  if (os_path_separator == u'/') {
    EXPECT_EQ(content("f"), "kept");
  }
  close(a);
  EXPECT_EQ(open(b, path("f"), READ), 0);
}

// The second process of the test below: opens the probe file of its current directory, which
// the first process chose, with the initial FILEMODE, and leaves the result code in a file beside it.
class SecondProcess : public testing::NamedFileTest {};

TEST_F(SecondProcess, DISABLED_OpensTheProbe) {
  Record r;
  std::u16string name = u"probe";
  DO_OPEN(r, name.data(), READ);
  // The stream is closed at the end of this statement, so the result is complete in the file. This
  // test passes whatever the code is, so its exit status says only that it ran.
  std::ofstream("probe.result") << INOUTRES();
  if (INOUTRES() == 0) DO_CLOSE(r.HANDLE);
  INOUTRES() = 0;
}

TEST_F(DoOpen, AnUnsharedFileIsRefusedToASecondProcess) {
  SKIP_UNDER_EMULATOR("the second process is this test program again, which an emulated program cannot start");
  make("probe", "x");
  char self[1024];
  ASSERT_GT(GetModuleFileNameA(nullptr, self, sizeof self), 0u);
  const std::string command = std::string("\"") + self +
                              "\" --gtest_filter=SecondProcess.DISABLED_OpensTheProbe"
                              " --gtest_also_run_disabled_tests --gtest_brief=1";
  auto second_open = [&] {
    // An old result must not be read as the new one; if the second process writes none, the code
    // stays -1.
    std::filesystem::remove(dir_ / "probe.result");
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(dir_ / "probe.result");
    int code = -1;
    in >> code;
    return code;
  };
  ASSERT_EQ(open(a, path("probe"), READ), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  // The second process inherits this directory and finds "probe" there by its bare name.
  std::filesystem::current_path(dir_);
  // The same open is refused while the first process holds the file and succeeds after the close,
  // so the refusal comes from the sharing alone.
  EXPECT_EQ(second_open(), io_result::access_denied);
  close(a);
  EXPECT_EQ(second_open(), 0);
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace paramlab
