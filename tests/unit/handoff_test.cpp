// The console snapshot at exit on Linux: the record filled from the layer's screen buffer, one read a row.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_handoff.h"
#include "osapi.h"
#include "screen_buffer.h"
#include "unicode.h"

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

// Standard output on an 80-column pseudo-terminal for one test, put back afterwards.
class ConsoleOut : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 80;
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
    ASSERT_TRUE(WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                              nullptr));
    char bytes[4096];
    while (read(master_, bytes, sizeof bytes) > 0) {
    }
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

// Standard output a pipe and no controlling terminal to open as "CONOUT$": there is no screen.
TEST(ConsoleText, NoneWithoutATerminal) {
  READCONSOLEOUTPUTW = counting_read;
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
