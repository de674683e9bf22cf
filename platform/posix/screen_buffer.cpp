// The console's screen buffer on Linux: cells, cursor and scrolling, fed by console output and echo.
#include "screen_buffer.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "posix_error.h"
#include "thread_faults.h"

namespace posix_layer {

namespace {

struct Cell {
  char16_t character = u' ';
  WORD attributes = screen_attributes;
};

struct Screen {
  int width = 0;         // 0 until first used
  int window_rows = 25;  // the terminal's height, for the window it shows
  int x = 0;
  int y = 0;
  // A character was written in the last column: the line wraps when another follows, as on a
  // terminal, so a line exactly as wide as the screen and its line end take one row, not two.
  bool wrap_pending = false;
  std::vector<Cell> cells;

  void prepare(int fd) {
    if (width > 0) return;
    winsize size{};
    bool known = ioctl(fd, TIOCGWINSZ, &size) == 0;
    width = known && size.ws_col > 0 ? std::min<int>(size.ws_col, 32767) : 80;
    window_rows = known && size.ws_row > 0 ? std::min<int>(size.ws_row, screen_rows) : 25;
    cells.assign(static_cast<size_t>(width) * screen_rows, Cell{});
  }

  void new_line() {
    x = 0;
    wrap_pending = false;
    if (y + 1 < screen_rows) {
      ++y;
      return;
    }
    std::move(cells.begin() + width, cells.end(), cells.begin());
    std::fill(cells.end() - width, cells.end(), Cell{});
  }

  void put(char16_t unit) {
    switch (unit) {
      case u'\r':
        x = 0;
        wrap_pending = false;
        return;
      case u'\n': new_line(); return;
      case u'\b':
        wrap_pending = false;
        if (x > 0) --x;
        return;
      case u'\t':
        wrap_pending = false;
        x = std::min((x / 8 + 1) * 8, width - 1);
        return;
      default: break;
    }
    if (unit < 0x20 || unit == 0x7F) return;
    if (wrap_pending) new_line();
    cells[static_cast<size_t>(y) * width + x] = Cell{unit, screen_attributes};
    if (x + 1 < width) ++x;
    else wrap_pending = true;
  }
};

std::mutex screen_lock;
Screen screen;

}  // namespace

void screen_show(int fd, std::u16string_view units) {
  // After a fault the terminal is written by its report, perhaps with this lock held by the code
  // that faulted, or with the allocator's lock held (the cells are made at the first use). The
  // report's text has then gone to the terminal already; the buffer takes it only when its lock is
  // free at once and its cells were made before, and is else left as it was. Nothing reads it
  // after a fault: the exit's hand-off leaves the screen out then. A try-lock in the normal case
  // would drop the text of a thread that meets another's write, so that case waits as always.
  std::unique_lock<std::mutex> hold(screen_lock, std::defer_lock);
  if (fault_taken.load()) {
    if (!hold.try_lock() || screen.width == 0) return;
  } else {
    hold.lock();
  }
  screen.prepare(fd);
  for (char16_t unit : units) screen.put(unit);
}

void screen_info(int fd, CONSOLE_SCREEN_BUFFER_INFO& info) {
  std::lock_guard<std::mutex> hold(screen_lock);
  screen.prepare(fd);
  info.dwSize = COORD{static_cast<SHORT>(screen.width), static_cast<SHORT>(screen_rows)};
  info.dwCursorPosition = COORD{static_cast<SHORT>(screen.x), static_cast<SHORT>(screen.y)};
  info.wAttributes = screen_attributes;
  // The terminal shows the last rows written, down to the cursor's.
  int bottom = std::max(screen.y, screen.window_rows - 1);
  info.srWindow = SMALL_RECT{0, static_cast<SHORT>(bottom - screen.window_rows + 1),
                             static_cast<SHORT>(screen.width - 1), static_cast<SHORT>(bottom)};
  info.dwMaximumWindowSize = COORD{static_cast<SHORT>(screen.width), static_cast<SHORT>(screen.window_rows)};
}

bool screen_read(int fd, CHAR_INFO* buffer, COORD size, COORD origin, SMALL_RECT& region) {
  std::lock_guard<std::mutex> hold(screen_lock);
  screen.prepare(fd);
  // The part of the region that lies on the screen and, placed at origin, inside the buffer.
  int left = std::max<int>(region.Left, 0), top = std::max<int>(region.Top, 0);
  int right = std::min<int>({region.Right, screen.width - 1, region.Left + size.X - 1 - origin.X});
  int bottom = std::min<int>({region.Bottom, screen_rows - 1, region.Top + size.Y - 1 - origin.Y});
  if (!buffer || origin.X < 0 || origin.Y < 0 || left > right || top > bottom) {
    region.Right = static_cast<SHORT>(region.Left - 1);
    region.Bottom = static_cast<SHORT>(region.Top - 1);
    return fail_with(ERROR_INVALID_PARAMETER);
  }
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      const Cell& cell = screen.cells[static_cast<size_t>(row) * screen.width + column];
      CHAR_INFO& out = buffer[(origin.Y + row - region.Top) * size.X + origin.X + column - region.Left];
      out.Char.UnicodeChar = cell.character;
      out.Attributes = cell.attributes;
    }
  region = SMALL_RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                      static_cast<SHORT>(bottom)};
  return true;
}

void screen_reset() {
  std::lock_guard<std::mutex> hold(screen_lock);
  screen = Screen{};
  fault_taken.store(false);
}

}  // namespace posix_layer
