// The Linux layer's files: opening, transfers, positioning, file types and the errors they map to.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "handles.h"
#include "osapi.h"

namespace {

// Runs the layer's file, pipe and device calls for real and compares their results and last-error
// numbers with the ones Windows gives. SetUp makes a fresh temporary directory with a one-byte
// "file" and an empty "dir", and TearDown deletes the whole tree. The helpers use the layer's own
// calls, so tests see what a Windows program would; only the tests on inheritance and on far
// targets look at the descriptor beneath a handle. Table-driven tests usually set the last error
// to a known value just before the call, because a number left by an earlier call could pass for
// the answer.
class PosixFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/posix_file_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    // The temporary stream closes at the end of the statement, so the byte is in the file before a
    // test opens it.
    std::ofstream(path("file")) << "x";
    std::filesystem::create_directory(path("dir"));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  // Shares reading and writing, so that a second open in the same test is not refused for sharing.
  // Inside the fixture the name hides the POSIX open(). A failure comes back as
  // INVALID_HANDLE_VALUE for the caller to check.
  HANDLE open(const std::string& name, DWORD access, DWORD disposition, DWORD flags = 0,
              LPSECURITY_ATTRIBUTES security = nullptr) const {
    return CreateFileA(path(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, security, disposition, flags,
                       nullptr);
  }
  // Makes a single read of at most 64 bytes from the current position, which is enough for the
  // contents used here. At the end of the file it gives an empty string.
  static std::string read_all(HANDLE h) {
    char buffer[64];
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &got, nullptr));
    return std::string(buffer, got);
  }
  static void write(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    EXPECT_EQ(written, bytes.size());
  }
  // A move by 0 from the current position reports where the handle stands without changing it.
  static int64_t position(HANDLE h) {
    LARGE_INTEGER zero{}, now{};
    EXPECT_TRUE(SetFilePointerEx(h, zero, &now, FILE_CURRENT));
    return now.QuadPart;
  }

  std::string dir;
};

TEST_F(PosixFile, WritesReadsAndReachesTheEnd) {
  HANDLE h = open("new", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  write(h, "hello world");
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_EQ(read_all(h), "world");
  DWORD got = 99;
  // One variable serves as both buffer and count. It starts at 99, so the 0 found afterwards must
  // have been stored by the call as the count.
  EXPECT_TRUE(ReadFile(h, &got, 1, &got, nullptr)) << "the end of the file is no failure";
  EXPECT_EQ(got, 0u);

  LARGE_INTEGER distance{}, now{};
  // The file has 11 bytes, so 5 back from the end is 6; 7 back from there would be -1, which is
  // refused.
  distance.QuadPart = -5;
  EXPECT_TRUE(SetFilePointerEx(h, distance, &now, FILE_END));
  EXPECT_EQ(now.QuadPart, 6);
  distance.QuadPart = -7;
  EXPECT_FALSE(SetFilePointerEx(h, distance, &now, FILE_CURRENT));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(h));
}

TEST_F(PosixFile, SetFilePointerTakesThirtyTwoOrSixtyFourBits) {
  struct Case {
    const char* name;
    int64_t start;
    // Without a high part this is a signed 32-bit distance; with one it is only the low half of a
    // signed 64-bit distance.
    LONG distance;
    // Empty passes a null pointer, which is not the same as passing a high part of 0.
    std::optional<LONG> high;
    DWORD method;
    DWORD result;
    LONG new_high;     // when high is given
    DWORD error;       // when result is INVALID_SET_FILE_POINTER
    int64_t position;  // afterwards
  };
  // With a high part, 1 and 0 make 2^32, and -1 and -1 make -1, so 6 becomes 5 with a high part of
  // 0. High 0 with low -1 is 0xFFFFFFFF, a valid position whose low half equals
  // INVALID_SET_FILE_POINTER, so only the last error tells it from a failure. A position of 2^32
  // without a high part cannot be returned in full, and the call fails.
  const Case cases[] = {
      {"from the start", 6, 5, {}, FILE_BEGIN, 5, 0, 0, 5},
      {"back from here", 6, -2, {}, FILE_CURRENT, 4, 0, 0, 4},
      {"back from the end", 6, -1, {}, FILE_END, 10, 0, 0, 10},
      {"before the start", 6, -7, {}, FILE_CURRENT, INVALID_SET_FILE_POINTER, 0, ERROR_NEGATIVE_SEEK, 6},
      {"unknown method", 6, 0, {}, 3, INVALID_SET_FILE_POINTER, 0, ERROR_INVALID_PARAMETER, 6},
      {"high part", 6, 0, 1, FILE_BEGIN, 0, 1, 0, 0x100000000},
      {"negative 64-bit distance", 6, -1, -1, FILE_CURRENT, 5, 0, 0, 5},
      {"low part all ones is success", 6, -1, 0, FILE_BEGIN, INVALID_SET_FILE_POINTER, 0, ERROR_SUCCESS, 0xFFFFFFFF},
      {"past 32 bits without a high part",
       0x100000000,
       0,
       {},
       FILE_CURRENT,
       INVALID_SET_FILE_POINTER,
       0,
       ERROR_INVALID_PARAMETER,
       0x100000000},
  };
  HANDLE h = open("eleven", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  write(h, "hello world");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LARGE_INTEGER start{};
    start.QuadPart = c.start;
    ASSERT_TRUE(SetFilePointerEx(h, start, nullptr, FILE_BEGIN));
    // The 99 shows that the call itself sets ERROR_SUCCESS when a valid result looks like the
    // failure value.
    SetLastError(99);
    // Goes in as the high half of the distance and comes out as the high half of the new position.
    LONG high = c.high.value_or(0);
    EXPECT_EQ(SetFilePointer(h, c.distance, c.high ? &high : nullptr, c.method), c.result);
    if (c.high) {
      EXPECT_EQ(high, c.new_high);
    }
    if (c.result == INVALID_SET_FILE_POINTER) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    // Checked after failures too: a refused move leaves the handle at the row's start.
    EXPECT_EQ(position(h), c.position);
  }
  CloseHandle(h);
}

TEST_F(PosixFile, CreateFileFailsWithWindowsErrors) {
  // One byte more than the 255 that Linux file systems commonly allow for a name. The table keeps
  // a pointer into this string, so it has to outlive the loop.
  const std::string long_name(256, 'n');
  struct Case {
    const char* name;
    const char* file;
    DWORD access;
    DWORD disposition;
    DWORD error;
  };
  // A missing last name gives "file not found", while a missing or unusable directory before it
  // gives "path not found". Linux itself opens a directory for reading, so the refusal in that row
  // has to come from the layer.
  const Case cases[] = {
      {"missing file", "missing", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"missing directory", "nodir/x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"missing directory, creating", "nodir/x", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
      {"a file as directory", "file/x", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
      {"existing file, CREATE_NEW", "file", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
      {"a directory", "dir", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"a directory for writing", "dir", GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"truncating without write access", "file", GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
      {"unknown disposition", "file", GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
      {"a name longer than the file system takes", long_name.c_str(), GENERIC_READ, OPEN_EXISTING,
       ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(open(c.file, c.access, c.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

TEST_F(PosixFile, DispositionsCreateTruncateAndTellWhetherTheFileWasThere) {
  struct Case {
    const char* name;
    const char* file;
    DWORD disposition;
    // Set for the two dispositions that succeed whether or not the file exists, where the last
    // error is the caller's way to tell which happened. Empty means the number is not checked.
    std::optional<DWORD> error;
    const char* content;
  };
  const Case cases[] = {
      {"CREATE_ALWAYS, existing", "file", CREATE_ALWAYS, ERROR_ALREADY_EXISTS, ""},
      {"CREATE_ALWAYS, new", "new", CREATE_ALWAYS, ERROR_SUCCESS, ""},
      {"OPEN_ALWAYS, existing", "file", OPEN_ALWAYS, ERROR_ALREADY_EXISTS, "x"},
      {"OPEN_ALWAYS, new", "new", OPEN_ALWAYS, ERROR_SUCCESS, ""},
      {"OPEN_EXISTING", "file", OPEN_EXISTING, {}, "x"},
      {"TRUNCATE_EXISTING", "file", TRUNCATE_EXISTING, {}, ""},
      {"CREATE_NEW", "new", CREATE_NEW, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier rows create "new" and empty "file", so both are put back before each case.
    std::filesystem::remove(path("new"));
    std::ofstream(path("file")) << "x";
    // The rows that expect ERROR_SUCCESS pass only if a successful open overwrites this 99.
    SetLastError(99);
    HANDLE h = open(c.file, GENERIC_READ | GENERIC_WRITE, c.disposition);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    if (c.error) {
      EXPECT_EQ(GetLastError(), *c.error);
    }
    EXPECT_EQ(read_all(h), c.content);
    CloseHandle(h);
  }
}

TEST_F(PosixFile, CreateFileWNamesTheFileInUtf8) {
  // The last character before the extension lies above U+FFFF, so it takes two UTF-16 units, which
  // must be joined into one four-byte UTF-8 sequence.
  std::u16string name = u"gr\u00FC\u00DFe-\U0001F600.txt";
  // Copying byte by byte into 16-bit units is right only because the directory's name is plain
  // ASCII.
  std::u16string full(dir.begin(), dir.end());
  full += u"/" + name;
  HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The literal is split because a hex escape takes every hex digit that follows, and the "e"
  // would be read as part of \x9F.
  EXPECT_TRUE(
      std::filesystem::exists(path("gr\xC3\xBC\xC3\x9F"
                                   "e-\xF0\x9F\x98\x80.txt")));
}

TEST_F(PosixFile, GetFileTypeTellsDiskCharacterAndPipe) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  HANDLE file = open("file", GENERIC_READ, OPEN_EXISTING);
  // The flag is what lets a directory be opened; without it the same open fails with
  // ERROR_ACCESS_DENIED, as another test checks.
  HANDLE directory = open("dir", GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  HANDLE null_device = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  struct Case {
    const char* name;
    HANDLE handle;
    DWORD type;
  } cases[] = {
      {"file", file, FILE_TYPE_DISK},
      {"directory", directory, FILE_TYPE_DISK},
      {"pipe", read_end, FILE_TYPE_PIPE},
      {"null device", null_device, FILE_TYPE_CHAR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(c.handle), c.type);
    CloseHandle(c.handle);
  }
  // The loop has closed the four handles in its table; the pipe's write end is not among them.
  CloseHandle(write_end);
  EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(PosixFile, PipeCarriesBytesAndEndsWhenTheWriterCloses) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  write(write_end, "ping");
  // The read asks for 64 bytes but returns with the 4 that are there instead of waiting for more.
  EXPECT_EQ(read_all(read_end), "ping");
  // Has to come before the next read: while a writer is open, an empty pipe makes the reader wait.
  CloseHandle(write_end);
  DWORD got = 99;
  char byte;
  EXPECT_TRUE(ReadFile(read_end, &byte, 1, &got, nullptr));
  EXPECT_EQ(got, 0u);
  CloseHandle(read_end);
}

TEST_F(PosixFile, FailedTransfersReportNothingDoneAndTheWindowsError) {
  // On Linux a write to such a pipe raises SIGPIPE, which by default ends the process, so reaching
  // the checks also shows that the signal did not.
  auto closed_pipe = [] {
    HANDLE read_end, write_end;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    CloseHandle(read_end);
    return write_end;
  };
  auto device = [](const char* name) {
    return [name] { return CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr); };
  };
  struct Case {
    const char* name;
    // A function, so that each handle is made just before its own case.
    std::function<HANDLE()> make;
    bool writes;
    DWORD error;
  };
  const Case cases[] = {
      {"write to a pipe nobody reads", closed_pipe, true, ERROR_BROKEN_PIPE},
      {"write to a full device", device("/dev/full"), true, ERROR_DISK_FULL},
      {"write to a file opened for reading", [this] { return open("file", GENERIC_READ, OPEN_EXISTING); }, true,
       ERROR_ACCESS_DENIED},
      {"read from a file opened for writing", [this] { return open("file", GENERIC_WRITE, OPEN_EXISTING); }, false,
       ERROR_ACCESS_DENIED},
      {"write to no handle", [] { return INVALID_HANDLE_VALUE; }, true, ERROR_INVALID_HANDLE},
      {"read from no handle", [] { return INVALID_HANDLE_VALUE; }, false, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = c.make();
    char bytes[4] = {'a', 'b', 'c', 'd'};
    // Starts at 99 so that the check for 0 proves that a failed transfer still stores its count.
    DWORD done = 99;
    // Comes after the handle is made, as opening may change the last error.
    SetLastError(0);
    EXPECT_FALSE(c.writes ? WriteFile(h, bytes, 4, &done, nullptr) : ReadFile(h, bytes, 4, &done, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(done, 0u);
    CloseHandle(h);
  }
}

TEST_F(PosixFile, CloseHandleRejectsAClosedHandle) {
  HANDLE h = open("file", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(PosixFile, HandlesAreInheritedOnlyWhenAsked) {
  for (BOOL inherit : {FALSE, TRUE}) {
    SCOPED_TRACE(inherit ? "inheritable" : "not inheritable");
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, inherit};
    HANDLE handles[3];
    handles[0] = open("file", GENERIC_READ, OPEN_EXISTING, 0, &security);
    ASSERT_TRUE(CreatePipe(&handles[1], &handles[2], &security, 0));
    for (HANDLE h : handles) {
      // Linux closes a descriptor marked FD_CLOEXEC when a new program starts, so an inheritable
      // handle is one without the mark.
      int fd_flags = fcntl(posix_layer::fd_of(h), F_GETFD);
      ASSERT_NE(fd_flags, -1);
      EXPECT_EQ((fd_flags & FD_CLOEXEC) == 0, inherit != FALSE);
      CloseHandle(h);
    }
  }
}

// A name that ends in a separator names a directory: after a file it is an invalid name (123), not
// a missing path (3); after a missing name it is not found when opened and invalid when made; made
// anew where a file or directory is, it exists (80). As Wine answers.
TEST_F(PosixFile, ASeparatorAfterAFileIsAnInvalidName) {
  struct Case {
    const char* name;
    const char* file;
    DWORD disposition;
    DWORD error;
  };
  const Case cases[] = {
      {"after a file", "file/", OPEN_EXISTING, ERROR_INVALID_NAME},
      {"after a file, the other separator", "file\\", OPEN_EXISTING, ERROR_INVALID_NAME},
      {"two after a file", "file//", OPEN_EXISTING, ERROR_INVALID_NAME},
      {"after a file, creating", "file/", CREATE_ALWAYS, ERROR_INVALID_NAME},
      {"after a file, opening or creating", "file/", OPEN_ALWAYS, ERROR_INVALID_NAME},
      {"after a missing name", "missing/", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {"after a missing name, creating", "missing/", CREATE_ALWAYS, ERROR_INVALID_NAME},
      {"after a missing name, creating anew", "missing/", CREATE_NEW, ERROR_INVALID_NAME},
      {"after a file, creating anew", "file/", CREATE_NEW, ERROR_FILE_EXISTS},
      {"after a directory, creating anew", "dir/", CREATE_NEW, ERROR_FILE_EXISTS},
      {"after a directory", "dir/", OPEN_EXISTING, ERROR_ACCESS_DENIED},
      {"after a directory, creating", "dir/", CREATE_ALWAYS, ERROR_ACCESS_DENIED},
      {"a file amid the path", "file/x/", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(open(c.file, GENERIC_READ, c.disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

// Each kind of handle the runtime meets, as Wine answers the same calls (a probe built for Windows,
// run under Wine on a pseudo-terminal and with none): the console's names on a terminal, the null
// device, the ends of a pipe. A pipe or a terminal cannot be positioned: a move from the start is 66,
// or 131 when its distance is negative (the target is tested first), one from the current position
// or the end 1. The null device keeps no position: every move is from 0, its target given back, and
// 131 below 0. The console's input takes no writes (6). Without a terminal the console's names open
// nothing (6), whatever the access and disposition.
struct Answer {
  BOOL ok;
  DWORD error;
  int64_t position;  // -99: left as it was
};
struct Move {
  const char* name;
  int64_t distance;
  DWORD method;
};
const Move moves[] = {{"0 from the start", 0, FILE_BEGIN},   {"5 from the start", 5, FILE_BEGIN},
                      {"-1 from the start", -1, FILE_BEGIN}, {"0 from here", 0, FILE_CURRENT},
                      {"-1 from here", -1, FILE_CURRENT},    {"0 from the end", 0, FILE_END},
                      {"-1 from the end", -1, FILE_END}};
const Answer unpositioned[] = {{FALSE, 66, -99}, {FALSE, 66, -99}, {FALSE, 131, -99}, {FALSE, 1, -99},
                               {FALSE, 1, -99},  {FALSE, 1, -99},  {FALSE, 1, -99}};
const Answer null_device[] = {{TRUE, 0, 0},      {TRUE, 0, 5}, {FALSE, 131, -99}, {TRUE, 0, 0},
                              {FALSE, 131, -99}, {TRUE, 0, 0}, {FALSE, 131, -99}};

struct Kind {
  const char* name;  // a name CreateFileA opens; empty: the pipe's ends
  DWORD access;
  const Answer* moves;
  DWORD type;
  std::optional<DWORD> write_error;  // none: not written; 0: 3 bytes written
};

// What differs from Wine's answers on this kind, one line each; empty when nothing does.
std::string differences(const Kind& kind, HANDLE h) {
  std::string out;
  auto differ = [&](const std::string& what, auto got, auto wanted) {
    if (got != wanted) out += std::string(kind.name) + " " + what + ": " + std::to_string(got) + ", Wine " +
                              std::to_string(wanted) + "\n";
  };
  differ("type", GetFileType(h), kind.type);
  for (size_t i = 0; i < std::size(moves); ++i) {
    const Move& m = moves[i];
    const Answer& a = kind.moves[i];
    LARGE_INTEGER distance{}, now{};
    distance.QuadPart = m.distance;
    now.QuadPart = -99;
    SetLastError(0);
    BOOL ok = SetFilePointerEx(h, distance, &now, m.method);
    differ(std::string("SetFilePointerEx ") + m.name, ok, a.ok);
    differ(std::string("SetFilePointerEx's error ") + m.name, ok ? 0 : GetLastError(), a.error);
    differ(std::string("SetFilePointerEx's position ") + m.name, now.QuadPart, a.position);
    SetLastError(0);
    DWORD low = SetFilePointer(h, static_cast<LONG>(m.distance), nullptr, m.method);
    differ(std::string("SetFilePointer ") + m.name, low, a.ok ? static_cast<DWORD>(a.position) : INVALID_SET_FILE_POINTER);
    differ(std::string("SetFilePointer's error ") + m.name, low == INVALID_SET_FILE_POINTER ? GetLastError() : 0,
           a.error);
  }
  if (kind.write_error) {
    DWORD written = 99;
    SetLastError(0);
    BOOL ok = WriteFile(h, "w\r\n", 3, &written, nullptr);
    differ("WriteFile's error", ok ? 0 : GetLastError(), *kind.write_error);
    differ("WriteFile's count", written, *kind.write_error ? 0u : 3u);
  }
  return out;
}

// Runs `body` in a child process, on a pseudo-terminal of its own as its controlling terminal or
// with no terminal at all; what it returns comes back through a pipe.
std::string in_child(bool terminal, const std::function<std::string()>& body) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(grantpt(master), 0);
  EXPECT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  int result[2];
  EXPECT_EQ(pipe(result), 0);
  pid_t child = fork();
  if (child == 0) {
    setsid();
    // A session leader's first terminal opened without O_NOCTTY becomes its controlling one.
    if (terminal && open(slave.c_str(), O_RDWR) < 0) _exit(1);
    std::string text = body();
    if (write(result[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(1);
    _exit(0);
  }
  close(result[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(result[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(result[0]);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
  return text;
}

TEST(PosixHandleKinds, EachKindAnswersAsWineDoes) {
  const Kind kinds[] = {
      {"CONOUT$", GENERIC_WRITE, unpositioned, FILE_TYPE_CHAR, 0},
      {"CONOUT$", GENERIC_READ | GENERIC_WRITE, unpositioned, FILE_TYPE_CHAR, 0},
      {"CONOUT$", GENERIC_READ, unpositioned, FILE_TYPE_CHAR, std::nullopt},
      {"CONIN$", GENERIC_READ, unpositioned, FILE_TYPE_CHAR, std::nullopt},
      {"CONIN$", GENERIC_WRITE, unpositioned, FILE_TYPE_CHAR, ERROR_INVALID_HANDLE},
      {"CONIN$", GENERIC_READ | GENERIC_WRITE, unpositioned, FILE_TYPE_CHAR, ERROR_INVALID_HANDLE},
      {"/dev/null", GENERIC_READ | GENERIC_WRITE, null_device, FILE_TYPE_CHAR, 0},
  };
  const std::string found = in_child(true, [&] {
    std::string out;
    for (const Kind& kind : kinds) {
      HANDLE h = CreateFileA(kind.name, kind.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        out += std::string(kind.name) + " does not open: " + std::to_string(GetLastError()) + "\n";
        continue;
      }
      out += differences(kind, h);
      CloseHandle(h);
    }
    return out;
  });
  EXPECT_EQ(found, "");

  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  EXPECT_EQ(differences({"the pipe's read end", 0, unpositioned, FILE_TYPE_PIPE, std::nullopt}, read_end), "");
  EXPECT_EQ(differences({"the pipe's write end", 0, unpositioned, FILE_TYPE_PIPE, std::nullopt}, write_end), "");
  CloseHandle(read_end);
  CloseHandle(write_end);
  HANDLE null = CreateFileA("/dev/null", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(null, INVALID_HANDLE_VALUE);
  char byte;
  DWORD got = 99;
  EXPECT_TRUE(ReadFile(null, &byte, 1, &got, nullptr));
  EXPECT_EQ(got, 0u) << "the null device reads as an empty file";
  CloseHandle(null);

  const std::string without = in_child(false, [] {
    std::string out;
    for (const char* name : {"CONIN$", "CONOUT$"})
      for (DWORD access : {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE})
        for (DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, OPEN_ALWAYS}) {
          SetLastError(0);
          HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition, 0, nullptr);
          DWORD error = GetLastError();
          if (h != INVALID_HANDLE_VALUE || error != ERROR_INVALID_HANDLE)
            out += std::string(name) + " without a terminal: " + std::to_string(error) + ", Wine 6\n";
          if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        }
    return out;
  });
  EXPECT_EQ(without, "");
}

// A target past what the file system can hold is an invalid parameter (87); only one before the
// start of the file, where the start and the distance add up below 0, is a negative seek (131).
TEST_F(PosixFile, ATargetPastWhatTheFileSystemHoldsIsAnInvalidParameter) {
  HANDLE h = open("file", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  constexpr int64_t far = int64_t{1} << 62;
  // The limit differs between file systems, so lseek is asked directly, past the layer, whether
  // this one takes 2^62.
  const bool holds_far = lseek(posix_layer::fd_of(h), far, SEEK_SET) == far;
  // The probe may have moved the position, so it is put back to the start.
  lseek(posix_layer::fd_of(h), 0, SEEK_SET);
  // In the last row 1 + INT64_MAX does not fit in 64 bits and wraps to the lowest negative number,
  // so it counts as a target before the start.
  const struct {
    const char* name;
    int64_t start, distance;
    DWORD method;
    DWORD error;
  } cases[] = {
      {"2^62 from the start", 0, far, FILE_BEGIN, ERROR_INVALID_PARAMETER},
      {"2^62 from here", 1, far, FILE_CURRENT, ERROR_INVALID_PARAMETER},
      {"2^62 from the end", 0, far, FILE_END, ERROR_INVALID_PARAMETER},
      {"one before the start", 0, -1, FILE_BEGIN, ERROR_NEGATIVE_SEEK},
      {"the largest distance from here, which wraps below 0", 1, INT64_MAX, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the file system takes 2^62 these moves would succeed; the negative-seek rows run
    // everywhere.
    if (c.error == ERROR_INVALID_PARAMETER && holds_far) continue;
    LARGE_INTEGER start{}, distance{}, now{};
    start.QuadPart = c.start;
    ASSERT_TRUE(SetFilePointerEx(h, start, nullptr, FILE_BEGIN));
    distance.QuadPart = c.distance;
    SetLastError(0);
    EXPECT_FALSE(SetFilePointerEx(h, distance, &now, c.method));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(position(h), c.start) << "the position stays";
  }
  CloseHandle(h);
  // GTEST_SKIP returns from the test, so it comes after the remaining cases have run and the
  // handle is closed.
  if (holds_far) GTEST_SKIP() << "the file system of /tmp holds 2^62 bytes: the cases of 87 need one that does not";
}

TEST_F(PosixFile, EitherSeparatorSeparates) {
  std::ofstream(path("dir/inner")) << "in";
  // To Linux a backslash is an ordinary character in a name, so this opens "inner" only if the
  // layer turns it into a slash.
  std::string name = path("dir\\inner");
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_all(h), "in");
  CloseHandle(h);
}

}  // namespace
