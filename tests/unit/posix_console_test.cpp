// The Linux layer's console on a pseudo-terminal: lines read as UTF-16 with CR LF, Ctrl+D, UTF-8 written.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "handles.h"
#include "osapi.h"

// The test links with --wrap=write, so that it can count the write() calls made on one descriptor.
namespace {
// Exercises console reads, writes and mode queries on a pseudo-terminal whose master end plays
// both keyboard and screen. Tests type bytes into the master and read them through the console
// handle, or write through the handle and collect what reaches the master. The terminal's line
// discipline sits between the two and shapes the expected values. A test that counts writes sets
// counted_fd just before the call and puts back -1 before it collects the output, which itself
// writes to that descriptor.
int counted_fd = -1;
int counted_writes = 0;
}  // namespace
extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
// The linker binds calls of write to this function and __real_write to the library's own. It
// matches plain symbol names, hence the C linkage.
extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  if (fd == counted_fd) ++counted_writes;
  return __real_write(fd, data, size);
}

namespace {

constexpr char16_t ctrl_z = 26;

// A pseudo-terminal without echo; console is its terminal side, opened as the layer opens files.
struct Terminal {
  Terminal(DWORD access = GENERIC_READ | GENERIC_WRITE) {
    int side;
    char name[256];
    if (openpty(&master, &side, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios mode;
    tcgetattr(side, &mode);
    // With echo on, typed keys would come back at the master and mix with what the console wrote.
    mode.c_lflag &= ~ECHO;
    tcsetattr(side, TCSANOW, &mode);
    // Opened before side is closed, so the terminal side is never without an open descriptor. The
    // mode set through side belongs to the terminal and holds for this handle too.
    console = CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    close(side);
    EXPECT_NE(console, INVALID_HANDLE_VALUE);
  }
  ~Terminal() {
    CloseHandle(console);
    if (master >= 0) close(master);
  }
  void non_canonical() {
    termios mode;
    tcgetattr(posix_layer::fd_of(console), &mode);
    mode.c_lflag &= ~ICANON;
    // A read waits for one byte, with no timer, and then returns what is there.
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(posix_layer::fd_of(console), TCSANOW, &mode);
  }
  void type(const std::string& keys) const {
    EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  std::u16string read(DWORD capacity) const {
    std::u16string units(capacity, u'#');
    // An impossible count: if the call leaves it unset, the result keeps its full capacity of '#'
    // and the comparison fails.
    DWORD got = 99999;
    EXPECT_TRUE(ReadConsoleW(console, units.data(), capacity, &got, nullptr));
    units.resize(std::min<DWORD>(got, capacity));
    return units;
  }
  // What the terminal side wrote, up to a sentinel written after it.
  std::string written() const {
    // Marks the end of the output, so the loop below stops without blocking on an empty terminal.
    // The text under test must not contain this byte itself.
    char sentinel = '\x01';
    EXPECT_EQ(write(posix_layer::fd_of(console), &sentinel, 1), 1);
    std::string bytes;
    char byte;
    while (::read(master, &byte, 1) == 1 && byte != sentinel) bytes += byte;
    return bytes;
  }

  int master = -1;
  HANDLE console = INVALID_HANDLE_VALUE;
};

TEST(PosixReadConsoleW, DeliversTypedLinesAsTheConsoleDoes) {
  struct Case {
    const char* name;
    std::string keys;
    DWORD capacity;
    std::vector<std::u16string> reads;
  };
  // Enter becomes two units, so "abcdefghij" makes 12 and a capacity of 4 takes three reads. "abc"
  // makes 5, which parts CR from LF.
  const Case cases[] = {
      {"a line ends in CR LF", "12 7\n", 256, {u"12 7\r\n"}},
      {"one line a call", "one\ntwo\n", 256, {u"one\r\n", u"two\r\n"}},
      {"a long line over several calls", "abcdefghij\n", 4, {u"abcd", u"efgh", u"ij\r\n"}},
      {"CR and LF in different calls", "abc\n", 4, {u"abc\r", u"\n"}},
      {"Ctrl+D at the start of a line", "\x04", 256, {{ctrl_z}}},
      {"Ctrl+D after text, then a line",
       "abc\x04"
       "def\n",
       256,
       {{u'a', u'b', u'c', ctrl_z}, u"def\r\n"}},
      {"Ctrl+D after a cut-off character", "a\xE2\x82\x04", 256, {{u'a', 0xFFFD, ctrl_z}}},
      {"UTF-8 and a pair", "h\xC3\xA9 \xF0\x9F\x98\x80\n", 256, {u"h\u00E9 \U0001F600\r\n"}},
      {"an ill-formed byte",
       "a\xFF"
       "b\n",
       256,
       {u"a\uFFFDb\r\n"}},
  };
  // A closing Ctrl+D at the start of a line shows that nothing was kept over, and that no read waits.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal terminal;
    terminal.type(c.keys + "\x04");
    for (const std::u16string& expected : c.reads) ASSERT_EQ(terminal.read(c.capacity), expected);
    EXPECT_EQ(terminal.read(c.capacity), std::u16string(1, ctrl_z));
  }
}

TEST(PosixReadConsoleW, KeepsACutOffCharacterForTheNextRead) {
  Terminal terminal;
  // Without line mode a read can end inside a character. The first returns x and holds back E2 82;
  // AC then completes U+20AC.
  terminal.non_canonical();
  terminal.type("x\xE2\x82");
  EXPECT_EQ(terminal.read(256), u"x");
  terminal.type("\xAC");
  EXPECT_EQ(terminal.read(256), u"\u20AC");
}

TEST(PosixReadConsoleA, DeliversTheLineAsUtf8BytesAtMostTheCountACall) {
  Terminal terminal;
  terminal.type(
      "\xC4\x85"
      "b\n\x04");  // ąb, Enter, Ctrl+D
  std::vector<std::string> reads;
  // The line is five bytes, C4 85 62 0D 0A. Small capacities may split a character, and the first
  // 256 gets just the remaining LF, since a read does not run on into the Ctrl+D.
  for (DWORD capacity : {1, 1, 2, 256, 256}) {
    std::string bytes(capacity, '#');
    DWORD got = 99999;
    EXPECT_TRUE(ReadConsoleA(terminal.console, bytes.data(), capacity, &got, nullptr));
    bytes.resize(std::min<DWORD>(got, capacity));
    reads.push_back(bytes);
  }
  EXPECT_EQ(reads, (std::vector<std::string>{"\xC4", "\x85", "b\r", "\n", "\x1A"}));
}

TEST(PosixWriteConsoleA, WritesTheBytesInOneWrite) {
  Terminal terminal;
  const std::string bytes = "h\xC3\xA9\r\n";
  counted_fd = posix_layer::fd_of(terminal.console);
  counted_writes = 0;
  DWORD written = 0;
  EXPECT_TRUE(WriteConsoleA(terminal.console, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  EXPECT_EQ(counted_writes, 1);
  counted_fd = -1;
  EXPECT_EQ(written, bytes.size());
  // The terminal's output processing puts a CR before the LF, in addition to the one written.
  EXPECT_EQ(terminal.written(), "h\xC3\xA9\r\r\n");
}

TEST(PosixReadConsoleW, HungUpTerminalIsTheEndOfInput) {
  Terminal terminal;
  close(terminal.master);
  // Keeps the destructor from closing the same descriptor number again.
  terminal.master = -1;
  EXPECT_EQ(terminal.read(256), std::u16string(1, ctrl_z));
}

TEST(PosixWriteConsoleW, WritesUtf8InOneWrite) {
  Terminal terminal;
  std::u16string units = u"h\u00E9\u20AC\U0001F600";
  // A surrogate without its partner goes out as U+FFFD, bytes EF BF BD. The count reported is in
  // UTF-16 units, 7 here, though 14 bytes are written.
  units += char16_t(0xD800);
  units += u"!";
  DWORD written = 0;
  counted_fd = posix_layer::fd_of(terminal.console);
  counted_writes = 0;
  EXPECT_TRUE(WriteConsoleW(terminal.console, units.data(), static_cast<DWORD>(units.size()), &written, nullptr));
  counted_fd = -1;
  EXPECT_EQ(counted_writes, 1);
  EXPECT_EQ(written, units.size());
  EXPECT_EQ(terminal.written(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD!");
}

TEST(PosixConsole, HandlesThatAreNoTerminalAreNoConsole) {
  HANDLE read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  // A character device but no terminal, so the kind of file alone does not make a console.
  HANDLE null_device = CreateFileA("/dev/null", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  for (HANDLE h : {read_end, write_end, null_device, INVALID_HANDLE_VALUE}) {
    SCOPED_TRACE(os_handle_value(h));
    char16_t units[4] = {u'a'};
    // Preset so that a failing call is seen to set the count to zero.
    DWORD count = 99;
    SetLastError(0);
    EXPECT_FALSE(WriteConsoleW(h, units, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(count, 0u);
    SetLastError(0);
    EXPECT_FALSE(ReadConsoleW(h, units, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(count, 0u);
    SetLastError(0);
    EXPECT_FALSE(GetConsoleMode(h, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(h);
  }
}

TEST(PosixConsole, InputModeFollowsTheLineDiscipline) {
  Terminal terminal(GENERIC_READ);
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(terminal.console, &mode));
  EXPECT_EQ(mode & ENABLE_LINE_INPUT, static_cast<DWORD>(ENABLE_LINE_INPUT));
  // The second query must see this change, so the mode has to come from the terminal's present
  // state.
  terminal.non_canonical();
  ASSERT_TRUE(GetConsoleMode(terminal.console, &mode));
  EXPECT_EQ(mode & ENABLE_LINE_INPUT, 0u);
}

}  // namespace
