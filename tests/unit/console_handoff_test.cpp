// The console snapshot at exit on Linux: the record filled from the layer's screen buffer, one read a row; the queries
// in order.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "osapi.h"
#include "screen_buffer.h"
#include "system/console_handoff.h"
#include "unicode/selection.h"

using namespace paramlab;

namespace {

struct Read {
  SMALL_RECT region;
  COORD size, origin;
};
std::vector<Read> reads;

BOOL WINAPI counting_read(HANDLE h, PCHAR_INFO cells, COORD size, COORD origin, PSMALL_RECT region) {
  reads.push_back({*region, size, origin});
  return ReadConsoleOutputW(h, cells, size, origin, region);
}

// Standard output on an 80-column pseudo-terminal (or one of `columns_`) for one test, put back afterwards.
class ConsoleOut : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = columns_;
    size.ws_row = 24;
    ASSERT_EQ(openpty(&master_, &side_, nullptr, nullptr, &size), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    saved_ = dup(STDOUT_FILENO);
    dup2(side_, STDOUT_FILENO);
    posix_layer::screen_reset();
    reads.clear();
    READCONSOLEOUTPUTW = counting_read;
  }
  void TearDown() override {
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(side_);
    close(master_);
  }
  void show(const std::u16string& text) {
    DWORD written;
    ASSERT_TRUE(
        WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        << "error " << GetLastError() << ", errno " << errno << ", fd 1 a tty: " << isatty(STDOUT_FILENO);
    char bytes[4096];
    while (read(master_, bytes, sizeof bytes) > 0) {}
  }
  static std::u16string row_text(int row) {
    std::u16string text;
    for (uint32_t x = 0; x < CONSOLEINFOREC.SCREENWIDTH; ++x) {
      const char16_t* cell = TEKSTAS.data() + 2 * (row * CONSOLEINFOREC.SCREENWIDTH + x);
      EXPECT_EQ(cell[1], 0x07) << "row " << row << " column " << x;
      text += cell[0];
    }
    return text.erase(text.find_last_not_of(u' ') + 1);
  }

  unsigned short columns_ = 80;
  int master_ = -1, side_ = -1, saved_ = -1;
};

// The whole buffer, rows that scrolled out of the terminal's window too, is read a row at a time.
TEST_F(ConsoleOut, TheWholeBufferIsReadOneRowACall) {
  for (int line = 0; line < 305; ++line) show(u"line " + std::u16string(1, u'0' + line % 10) + u"\r\n");
  show(u"end");
  ASSERT_TRUE(GETCONSOLETEXT());
  EXPECT_EQ(CONSOLEINFOREC.SCREENWIDTH, 80u);
  EXPECT_EQ(CONSOLEINFOREC.SCREENHEIGHT, 300u);
  EXPECT_EQ(CONSOLEINFOREC.LENGTH, 48000);
  EXPECT_EQ(TEKSTAS.length(), 48000);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(TEKSTAS.data()), CONSOLEINFOREC.TEKSTAS) << "the cells lie below 4 GiB";
  EXPECT_EQ(CONSOLEINFOREC.CURSORSAVEX, 3u);
  EXPECT_EQ(CONSOLEINFOREC.CURSORSAVEY, 299u);
  EXPECT_EQ(CONSOLEINFOREC.ATTRIBUTES, 0x07);
  ASSERT_EQ(reads.size(), 300u);
  for (SHORT row = 0; row < 300; ++row) {
    const Read& r = reads[row];
    EXPECT_TRUE(r.region.Left == 0 && r.region.Top == row && r.region.Right == 79 && r.region.Bottom == row) << row;
    EXPECT_TRUE(r.size.X == 80 && r.size.Y == 1 && r.origin.X == 0 && r.origin.Y == 0) << row;
  }
  // 306 rows were written to 300: the first six scrolled away.
  EXPECT_EQ(row_text(0), u"line 6");
  EXPECT_EQ(row_text(298), u"line 4");
  EXPECT_EQ(row_text(299), u"end");
}

TEST_F(ConsoleOut, NoScreenWithoutTheWideReadFunction) {
  show(u"text");
  READCONSOLEOUTPUTW = nullptr;
  EXPECT_FALSE(GETCONSOLETEXT());
  EXPECT_TRUE(reads.empty());
}

// A listener of the test's own at handle 9 in a runtime directory of the test's own: it notes every
// request and answers from a script, storing its handle in the record of each 0xC333 it denies.
class Scripted {
 public:
  struct Request {
    uint32_t message, wparam, lparam, kind;
    bool operator==(const Request&) const = default;
    friend void PrintTo(const Request& r, std::ostream* os) {
      *os << std::hex << "{0x" << r.message << " wParam 0x" << r.wparam << " lParam 0x" << r.lparam << " kind "
          << r.kind << "}";
    }
  };

  explicit Scripted(std::vector<bool> denials) : denials_(std::move(denials)) {
    char name[] = "/tmp/paramlab-handoff-test-XXXXXX";
    if (!mkdtemp(name)) ADD_FAILURE() << "mkdtemp failed";
    runtime_ = name;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    const std::string windows = runtime_ + "/paramlab/windows";
    mkdir((runtime_ + "/paramlab").c_str(), 0700);
    mkdir(windows.c_str(), 0700);
    address_.sun_family = AF_UNIX;
    std::snprintf(address_.sun_path, sizeof address_.sun_path, "%s/9", windows.c_str());
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (bind(s, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 || listen(s, 4) != 0)
      ADD_FAILURE() << "the listener cannot listen";
    server_ = std::thread([this, s] { serve(s); });
  }
  ~Scripted() {
    finish();
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
  }

  // Ends the listener (an empty connection does) and gives what it was sent.
  std::vector<Request> finish() {
    if (server_.joinable()) {
      int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      connect(s, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
      close(s);
      server_.join();
    }
    return requests_;
  }

 private:
  void serve(int s) {
    for (;;) {
      // A waiting accept() would hold the lowest free descriptor, which the hand-off frees: standard
      // output, which the test puts back. It waits in poll() instead.
      pollfd waiting{s, POLLIN, 0};
      if (poll(&waiting, 1, -1) != 1) break;
      int peer = accept(s, nullptr, nullptr);
      unsigned char bytes[24];
      if (peer < 0 || recv(peer, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        if (peer >= 0) close(peer);
        break;
      }
      uint32_t w[6];
      std::memcpy(w, bytes, sizeof w);
      requests_.push_back({w[0], w[1], w[2], w[5]});
      int32_t answer = 0;
      if (w[5] == 1 && !denials_.empty()) {
        bool deny = denials_.front();
        denials_.erase(denials_.begin());
        if (deny) answer = BROADCAST_QUERY_DENY;
        // This process is the program: the record at lParam is in its memory.
        const uint32_t handle = 9;
        if (deny && w[0] == 0xC333) std::memcpy(reinterpret_cast<char*>(static_cast<uintptr_t>(w[2])) + 4, &handle, 4);
      }
      send(peer, &answer, sizeof answer, MSG_NOSIGNAL);
      close(peer);
    }
    close(s);
  }

  std::vector<bool> denials_;
  std::vector<Request> requests_;
  std::string runtime_;
  sockaddr_un address_{};
  std::thread server_;
};

// The queries in their order, each with its parameters, from a thread that is not the main one, so
// that the thread id and the process id differ; the hand-off only after a denied 0xC333.
TEST_F(ConsoleOut, TheQueriesAndTheHandOffInTheirOrder) {
  const uint32_t pid = static_cast<uint32_t>(getpid());
  const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&STARTCOMMUNICATIONREC));
  const auto info = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&CONSOLEINFOREC));
  struct Case {
    const char* name;
    std::vector<bool> denials;  // the answers to the broadcasts in turn; past the end, pass
    // The requests: 'P' a 0xC333 with the process id, 'C' the 0xC336, 'T' a 0xC333 with the
    // thread id, 'H' the hand-off.
    const char* requests;
  };
  const Case cases[] = {
      {"nobody takes it", {}, "PC"},
      {"taken at the first query", {true}, "PH"},
      {"taken at the second", {false, true, true}, "PCTH"},
      {"refused at the second", {false, true, false}, "PCT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show(u"text\r\n");
    // The listener's handle in place already: a hand-off that does not belong would reach it too.
    STARTCOMMUNICATIONREC = {0, 9};
    uint32_t tid = 0;
    Scripted listener(c.denials);
    std::thread exiting([&tid] {
      tid = static_cast<uint32_t>(gettid());
      KORAOUTPUT();
    });
    exiting.join();
    ASSERT_EQ(dup2(side_, STDOUT_FILENO), STDOUT_FILENO);  // the hand-off closed it
    const std::vector<Scripted::Request> requests = listener.finish();
    ASSERT_NE(tid, pid);
    std::vector<Scripted::Request> expected;
    for (const char* r = c.requests; *r; ++r) {
      if (*r == 'P') expected.push_back({0xC333, pid, start, 1});
      if (*r == 'C') expected.push_back({0xC336, tid, pid, 1});
      if (*r == 'T') expected.push_back({0xC333, tid, start, 1});
      if (*r == 'H') expected.push_back({0xC334, 0, info, 2});
    }
    EXPECT_EQ(requests, expected);
  }
}

// What a listener is given is the whole address or nothing: a record or the cells fit when every
// byte of them lies below 4 GiB.
TEST(HandoffAddress, OnlyWhatLiesWhollyBelowFourGiB) {
  struct Case {
    uint64_t address;
    size_t size;
    bool fits;
  };
  const Case cases[] = {
      {0x00401000, 28, true},   {0xFFFFFFE4, 28, true},  // its last byte at 4 GiB - 1
      {0xFFFFFFE5, 28, false},  {0xFFFFFFFF, 1, true},   {0xFFFFFFFF, 2, false},
      {0x100000000, 28, false}, {0x100401000, 8, false}, {0x7FFF00401000, 28, false},
  };
  for (const Case& c : cases) {
    if (c.address > UINTPTR_MAX) continue;  // not an address of a 32-bit process
    SCOPED_TRACE(testing::Message() << std::hex << "0x" << c.address << " + " << std::dec << c.size);
    uint32_t number = 1;
    EXPECT_EQ(handoff_address(reinterpret_cast<const void*>(static_cast<uintptr_t>(c.address)), c.size, number),
              c.fits);
    if (c.fits) {
      EXPECT_EQ(number, c.address);
    }
  }
}

// The C heap above 4 GiB while it lives, as a system may place it: the program break held by a
// mapping just past it, and every block of the heap's low room that could serve `size` bytes taken
// (kept until the end), so that the next such block comes from a mapping high up. The low heap of a
// test is far smaller than the 256 MiB taken at most.
class HeapAboveFourGiB {
 public:
  explicit HeapAboveFourGiB(size_t size) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t end = (reinterpret_cast<uintptr_t>(sbrk(0)) + page - 1) / page * page;
    hold_ = mmap(reinterpret_cast<void*>(end), held, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1,
                 0);
    taken_.reserve((size_t{256} << 20) / size);  // at most 256 MiB of the low heap
    while (taken_.size() < taken_.capacity()) {
      void* block = std::malloc(size);
      if (!block) break;
      if (reinterpret_cast<uintptr_t>(block) >= uint64_t{1} << 32) {
        std::free(block);
        break;
      }
      taken_.push_back(block);
    }
  }
  ~HeapAboveFourGiB() {
    for (void* block : taken_) std::free(block);
    if (hold_ != MAP_FAILED) munmap(hold_, held);
  }

 private:
  static constexpr size_t held = 64 << 20;
  void* hold_ = MAP_FAILED;
  std::vector<void*> taken_;
};

// A screen small enough for the C heap (10 columns of 300 rows: 12 000 bytes of cells), with that
// heap above 4 GiB: the cells' address does not fit the record, so a listener that takes the console
// gets no hand-off at all rather than one whose cut address names other memory as the screen.
class NarrowConsoleOut : public ConsoleOut {
 protected:
  NarrowConsoleOut() { columns_ = 10; }
};

TEST_F(NarrowConsoleOut, NoHandOffOfCellsAboveFourGiB) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "a 32-bit process has no address above 4 GiB";
  show(u"text\r\n");
  TEKSTAS.set_length(0);
  STARTCOMMUNICATIONREC = {0, 9};
  std::vector<Scripted::Request> requests;
  {
    HeapAboveFourGiB heap(10 * 300 * 2 * sizeof(char16_t));
    Scripted listener({true});
    std::thread exiting(KORAOUTPUT);
    exiting.join();
    ASSERT_EQ(dup2(side_, STDOUT_FILENO), STDOUT_FILENO);
    requests = listener.finish();
  }
  ASSERT_GE(reinterpret_cast<uintptr_t>(TEKSTAS.data()), uint64_t{1} << 32) << "the cells came from a low heap";
  EXPECT_EQ(reads.size(), 0u) << "no row is read for a screen that cannot be handed over";
  const auto start = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&STARTCOMMUNICATIONREC));
  EXPECT_EQ(requests, (std::vector<Scripted::Request>{{0xC333, static_cast<uint32_t>(getpid()), start, 1}}));
}

// Standard output a pipe and no controlling terminal to open as "CONOUT$": there is no screen.
TEST(ConsoleText, NoneWithoutATerminal) {
  READCONSOLEOUTPUTW = counting_read;
  reads.clear();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    int fds[2];
    if (pipe(fds) != 0) _exit(2);
    dup2(fds[1], STDOUT_FILENO);
    _exit(GETCONSOLETEXT() || !reads.empty() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
