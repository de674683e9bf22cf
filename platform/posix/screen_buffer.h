// The console's screen buffer on Linux: what a console would hold of everything shown on the terminal.
#pragma once

#include <string_view>

#include "posix_winapi.h"

namespace posix_layer {

// The buffer's fixed height; its width is the terminal's when the buffer is first needed.
constexpr int screen_rows = 300;
// Light grey on black, a console's default: every cell starts blank with it and is written with it.
constexpr WORD screen_attributes = 0x07;

// Shows units on the screen as the terminal does: CR, LF (a new line at column 0, as the terminal's
// output processing makes it), backspace, tab stops every 8 columns, a line that wraps when a
// character follows one written in the last column, and a scroll by one row past the bottom. Other
// control characters show nothing. fd is the terminal they went to.
void screen_show(int fd, std::u16string_view units);

// The buffer's size, cursor, attributes and the window the terminal shows of it.
void screen_info(int fd, CONSOLE_SCREEN_BUFFER_INFO& info);

// Copies the cells of region into the rectangle of buffer (size cells) that starts at origin, as
// ReadConsoleOutputW does: the region is cut to the buffer and to the screen and says afterwards
// what was copied. False (87) when nothing of it lies on both.
bool screen_read(int fd, CHAR_INFO* buffer, COORD size, COORD origin, SMALL_RECT& region);

// Starts the screen afresh (for tests): the next use takes the width anew, and the faults a test
// made before are forgotten (after a fault screen_show never waits and never makes the cells).
void screen_reset();

}  // namespace posix_layer
