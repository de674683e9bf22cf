// The Linux layer's console screen buffer: what console output and echo leave in its cells, read back as a console is.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handles.h"
#include "osapi.h"
#include "screen_buffer.h"

namespace {

// A pseudo-terminal of the given width, 5 rows, echo as asked; console is its terminal side.
struct Terminal {
  // The screen is reset before the console is opened, so each test starts with a blank screen and
  // the cursor at the top left. The width given here becomes the buffer's width, while the 5 rows
  // set only the visible window.
  explicit Terminal(unsigned short columns, bool echo = false) {
    posix_layer::screen_reset();
    winsize size{};
    size.ws_col = columns;
    size.ws_row = 5;
    int side;
    char name[256];
    // A constructor cannot use the ASSERT macros, which return from the function, so the failure
    // is recorded by hand. The members keep their initial values, which the destructor can handle.
    if (openpty(&master, &side, name, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios mode;
    tcgetattr(side, &mode);
    if (!echo) mode.c_lflag &= ~ECHO;
    tcsetattr(side, TCSANOW, &mode);
    // The console is opened by name before `side` is closed, so the terminal side is never without
    // an open descriptor. It needs both kinds of access: one opened for reading only counts as
    // input and has no screen buffer.
    console = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    close(side);
    EXPECT_NE(console, INVALID_HANDLE_VALUE);
  }
  ~Terminal() {
    CloseHandle(console);
    if (master >= 0) close(master);
  }
  // Drains after each write, because nothing else reads the master side: with its queue full, a
  // later console write would block.
  void write(const std::u16string& units) const {
    DWORD written = 0;
    EXPECT_TRUE(WriteConsoleW(console, units.data(), static_cast<DWORD>(units.size()), &written, nullptr));
    drain();
  }
  // Reads what the terminal showed, so that it never fills up.
  void drain() const {
    int flags = fcntl(master, F_GETFL);
    // Without O_NONBLOCK the last read would wait for more output; with it, the read returns -1
    // once the queue is empty and ends the loop. The old flags are restored afterwards.
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    char bytes[4096];
    while (::read(master, bytes, sizeof bytes) > 0) {}
    fcntl(master, F_SETFL, flags);
  }
  CONSOLE_SCREEN_BUFFER_INFO info() const {
    CONSOLE_SCREEN_BUFFER_INFO i{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(console, &i));
    return i;
  }
  // The row's characters, trailing blanks cut, read one row a call.
  std::string row(int y) const {
    int width = info().dwSize.X;
    std::vector<CHAR_INFO> cells(width);
    // The region's edges are inclusive, hence width - 1. The buffer is one row high and the width
    // is asked for anew in each call, so the helper works for any terminal.
    SMALL_RECT region{0, static_cast<SHORT>(y), static_cast<SHORT>(width - 1), static_cast<SHORT>(y)};
    EXPECT_TRUE(ReadConsoleOutputW(console, cells.data(), COORD{static_cast<SHORT>(width), 1}, COORD{0, 0}, &region));
    std::string text;
    for (const CHAR_INFO& c : cells) {
      EXPECT_EQ(c.Attributes, 0x07);
      // A unit outside ASCII becomes one '?', so the text still has one character for each cell.
      text += c.Char.UnicodeChar < 128 ? static_cast<char>(c.Char.UnicodeChar) : '?';
    }
    // For a blank row find_last_not_of returns npos; adding 1 wraps to 0, and erase clears the
    // whole text.
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  int master = -1;
  HANDLE console = INVALID_HANDLE_VALUE;
};

TEST(PosixScreenBuffer, ShowsOutputAsAConsoleDoes) {
  struct Case {
    const char* name;
    std::u16string output;
    std::vector<std::string> rows;  // from the top
    SHORT x, y;                     // the cursor afterwards
  };
  // The rows assume 10 columns. In the backspace row, "abc" leaves the cursor at 3, two steps back
  // and X give "aXc", CR goes to 0, where further backspaces have no effect, and Y gives "YXc"
  // with the cursor at 1. In the second tab row the cursor is at 8 and the next stop would be 16,
  // so it halts at 9, and X fills the last cell.
  const Case cases[] = {
      {"CR LF starts the next row", u"ab\r\ncd", {"ab", "cd"}, 2, 1},
      {"LF alone starts it at column 0", u"ab\ncd", {"ab", "cd"}, 2, 1},
      {"CR returns over the row", u"abc\rX", {"Xbc"}, 1, 0},
      {"backspace steps back, never past column 0", u"abc\b\bX\r\b\bY", {"YXc"}, 1, 0},
      {"tab stops every 8 columns", u"a\tb", {"a       b"}, 9, 0},
      {"a tab stops at the last column", u"12345678\tX", {"12345678 X"}, 9, 0},
      {"a full row wraps only when more follows", u"0123456789\r\nx", {"0123456789", "x"}, 1, 1},
      {"a longer line wraps", u"0123456789ab", {"0123456789", "ab"}, 2, 1},
      {"a full row leaves the cursor on it", u"0123456789", {"0123456789", ""}, 9, 0},
      {"other control characters show nothing",
       u"a\a\x1b"
       "b",
       {"ab"},
       2,
       0},
      {"wide text, a unit a cell", u"\u00E9\u20AC!", {"?\?!"}, 3, 0},  // "?\?!": no trigraph
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t(10);
    t.write(c.output);
    // Only the rows a case lists are compared, so a case that must show an empty row names it as
    // "".
    for (size_t y = 0; y < c.rows.size(); ++y) EXPECT_EQ(t.row(static_cast<int>(y)), c.rows[y]) << "row " << y;
    CONSOLE_SCREEN_BUFFER_INFO i = t.info();
    EXPECT_EQ(i.dwCursorPosition.X, c.x);
    EXPECT_EQ(i.dwCursorPosition.Y, c.y);
  }
}

// The 8-bit console output of a system without the wide functions is on the screen as well.
TEST(PosixScreenBuffer, HoldsWhatWasWrittenAs8BitText) {
  Terminal t(10);
  // Seven bytes without the closing NUL: C3 A9 is one character in UTF-8, so the second row has
  // two cells and the cursor ends at column 2, while `written` still counts bytes.
  const char bytes[] = "ab\r\n\xC3\xA9x";
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleA(t.console, bytes, sizeof bytes - 1, &written, nullptr));
  t.drain();
  EXPECT_EQ(written, sizeof bytes - 1);
  EXPECT_EQ(t.row(0), "ab");
  EXPECT_EQ(t.row(1), "?x") << "one character, one cell";
  EXPECT_EQ(t.info().dwCursorPosition.X, 2);
  EXPECT_EQ(t.info().dwCursorPosition.Y, 1);
}

TEST(PosixScreenBuffer, IsTheTerminalsWidthAnd300RowsThatScrollAtTheBottom) {
  Terminal t(80);
  CONSOLE_SCREEN_BUFFER_INFO i = t.info();
  EXPECT_EQ(i.dwSize.X, 80);
  EXPECT_EQ(i.dwSize.Y, 300);
  EXPECT_EQ(i.wAttributes, 0x07);
  for (int line = 0; line < 300; ++line) t.write(u"L" + std::u16string(1, u'0' + line % 10) + u"\r\n");
  // Line 0 scrolled off the top; the 300th line is on row 298 and the cursor below it.
  EXPECT_EQ(t.row(0), "L1");
  EXPECT_EQ(t.row(298), "L9");
  EXPECT_EQ(t.row(299), "");
  i = t.info();
  EXPECT_EQ(i.dwCursorPosition.Y, 299);
  EXPECT_EQ(i.srWindow.Bottom, 299);
  EXPECT_EQ(i.srWindow.Top, 295) << "the terminal's 5 rows";
}

TEST(PosixScreenBuffer, HoldsWhatTheTerminalEchoed) {
  // Echo is on here: the terminal itself, not a console write, shows the typed keys, and the layer
  // has to enter them on its screen too.
  Terminal t(80, true);
  t.write(u"Number? ");
  const char keys[] = "12 7\n";
  // Writing to the master side acts as typing. The newline completes the line, so ReadConsoleW can
  // return, and its echo takes the cursor to column 0 of row 1.
  ASSERT_EQ(write(t.master, keys, sizeof keys - 1), static_cast<ssize_t>(sizeof keys - 1));
  char16_t units[64];
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleW(t.console, units, 64, &got, nullptr));
  t.drain();
  EXPECT_EQ(t.row(0), "Number? 12 7");
  EXPECT_EQ(t.info().dwCursorPosition.Y, 1);
  EXPECT_EQ(t.info().dwCursorPosition.X, 0);
}

TEST(PosixReadConsoleOutputW, CutsTheRegionToTheScreenAndTheBuffer) {
  Terminal t(10);
  t.write(u"abcdefghij\r\nklm");
  CHAR_INFO cells[8] = {};
  // Columns 6 to 12 of rows 0 and 1 into a 4 x 2 buffer at (1, 0): only columns 6 to 8 fit.
  SMALL_RECT region{6, 0, 12, 1};
  // Starting at column 1 of a 4-column buffer leaves three columns, so 6, 7 and 8 are copied and
  // the region is rewritten to what was read. Cell 5 is row 1, column 1 of the buffer (1 * 4 + 1),
  // which is screen column 6 of "klm" and so blank.
  ASSERT_TRUE(ReadConsoleOutputW(t.console, cells, COORD{4, 2}, COORD{1, 0}, &region));
  EXPECT_EQ(region.Left, 6);
  EXPECT_EQ(region.Top, 0);
  EXPECT_EQ(region.Right, 8);
  EXPECT_EQ(region.Bottom, 1);
  EXPECT_EQ(cells[1].Char.UnicodeChar, u'g');
  EXPECT_EQ(cells[3].Char.UnicodeChar, u'i');
  EXPECT_EQ(cells[5].Char.UnicodeChar, u' ');
  EXPECT_EQ(cells[0].Char.UnicodeChar, 0) << "outside the region: untouched";
  // A region wholly off the screen reads nothing.
  SMALL_RECT off{0, 300, 9, 300};
  // The buffer's rows run from 0 to 299, so row 300 is the first one outside.
  EXPECT_FALSE(ReadConsoleOutputW(t.console, cells, COORD{10, 1}, COORD{0, 0}, &off));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(PosixScreenBuffer, OnlyConsoleOutputHandlesHaveOne) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  CONSOLE_SCREEN_BUFFER_INFO i{};
  CHAR_INFO cell;
  SMALL_RECT region{0, 0, 0, 0};
  EXPECT_FALSE(GetConsoleScreenBufferInfo(posix_layer::handle_of(fds[1]), &i)) << "a pipe";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadConsoleOutputW(posix_layer::handle_of(fds[1]), &cell, COORD{1, 1}, COORD{0, 0}, &region));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  close(fds[0]);
  close(fds[1]);
  Terminal t(10);
  char name[256];
  ASSERT_EQ(ttyname_r(posix_layer::fd_of(t.console), name, sizeof name), 0);
  // The same terminal as t.console, found by its path and opened again without write access, so
  // the refusal depends on how the handle was opened and not on the device.
  HANDLE input = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_FALSE(GetConsoleScreenBufferInfo(input, &i)) << "a terminal opened for reading only is console input";
  CloseHandle(input);
}

}  // namespace
