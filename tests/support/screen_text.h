// The text a terminal would show for a byte stream: cursor motion and erasure applied, styling dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paramlab::test {

// Applies CR, LF, BS, TAB, cursor moves (CUP/HVP, CUU, CUD, CUF, CUB, CNL, CPL, CHA, VPA,
// save/restore), EL, ED and ECH to a screen `cols` wide whose last `rows` lines are the
// ones cursor addressing reaches; SGR, modes, OSC and other sequences are dropped. Returns
// every line written, scrolled-off ones included, with trailing blanks and blank lines trimmed.
std::vector<std::string> screen_lines(std::string_view bytes, int cols = 80, int rows = 24);

// The same lines joined with '\n' (no final newline).
std::string screen_text(std::string_view bytes, int cols = 80, int rows = 24);

}  // namespace paramlab::test
