// A small terminal model: UTF-8 cells, a cursor, deferred wrap, and the CSI commands consoles redraw with.
#include "screen_text.h"

#include <algorithm>
#include <cstdint>

namespace paramlab::test {
namespace {

// Replays terminal output into a grid of characters to find what a viewer would see at the end.
// Bytes are split into control characters, escape sequences and UTF-8 glyphs, each of which moves
// the cursor or changes cells. All lines ever shown are kept, and the visible screen is the last
// rows_ of them, so scrolling is just appending a line. Cursor rows are stored as positions in
// that history, while escape sequences count from the top of the screen and are converted through
// top(). A fresh instance is used for each call and must be fed the stream from its start.
class Screen {
 public:
  Screen(int cols, int rows) : cols_(std::max(cols, 1)), rows_(std::max(rows, 1)), lines_(1) {}

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = escape(bytes, i + 1);
      } else if (c < 0x20 || c == 0x7f) {
        control(c);
        ++i;
      } else {
        i = glyph(bytes, i);
      }
    }
  }

  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& cells : lines_) {
      std::string line;
      for (const char32_t ch : cells) append_utf8(line, ch);
      // On a line of blanks the search gives npos, and npos + 1 wraps to 0, so the whole line is
      // erased.
      line.erase(line.find_last_not_of(' ') + 1);
      out.push_back(line);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }

 private:
  int top() const { return std::max(0, static_cast<int>(lines_.size()) - rows_); }

  void move_to(int row, int col) {  // row within the whole history
    // Lines that have scrolled off the top stay out of the cursor's reach.
    row_ = std::max(row, top());
    while (static_cast<int>(lines_.size()) <= row_) lines_.emplace_back();
    if (row_ - top() >= rows_) row_ = top() + rows_ - 1;
    col_ = std::clamp(col, 0, cols_ - 1);
    wrap_pending_ = false;
  }

  void line_feed() {
    ++row_;
    // On the last line this appends one, which moves top() down and so scrolls the screen. The
    // column stays; going to column 0 takes a CR.
    if (static_cast<int>(lines_.size()) <= row_) lines_.emplace_back();
    wrap_pending_ = false;
  }

  void put(char32_t ch) {
    // A glyph in the last column leaves the cursor there, and only the next glyph wraps. So 80
    // characters on 80 columns followed by CR LF fill one line and leave no empty one behind.
    if (wrap_pending_) {
      col_ = 0;
      line_feed();
    }
    auto& cells = lines_[static_cast<std::size_t>(row_)];
    // Rows are stored only as far as they were written, so a jump to the right is filled with
    // blanks here.
    if (static_cast<int>(cells.size()) <= col_) cells.resize(static_cast<std::size_t>(col_) + 1, U' ');
    cells[static_cast<std::size_t>(col_)] = ch;
    if (col_ == cols_ - 1) wrap_pending_ = true;
    else ++col_;
  }

  void erase(int row, int from, int to) {  // cells [from, to) of a line
    auto& cells = lines_[static_cast<std::size_t>(row)];
    // Cells past the stored end already read as blank, so the row is not lengthened.
    for (int c = from; c < to && c < static_cast<int>(cells.size()); ++c) cells[static_cast<std::size_t>(c)] = U' ';
  }

  void control(unsigned char c) {
    switch (c) {
      case '\r':
        col_ = 0;
        wrap_pending_ = false;
        break;
      case '\n':
      case '\v':
      case '\f': line_feed(); break;
      case '\b':
        if (col_ > 0) --col_;
        wrap_pending_ = false;
        break;
      // Stops are 8 columns apart: column 3 goes to 8 and column 8 to 16, and near the right edge
      // the cursor stops in the last column.
      case '\t': col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8); break;
      default: break;  // BEL and the rest show nothing
    }
  }

  std::size_t glyph(std::string_view b, std::size_t i) {
    const auto c = static_cast<unsigned char>(b[i]);
    const int len = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    // Keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for lengths 2, 3 and 4. For E2
    // 82 AC the value runs 0x2, 0x82, 0x20AC.
    char32_t ch = len == 1 ? c : c & (0x3f >> (len - 1));
    std::size_t k = 1;
    for (; k < static_cast<std::size_t>(len) && i + k < b.size(); ++k) {
      const auto cc = static_cast<unsigned char>(b[i + k]);
      if ((cc & 0xc0) != 0x80) break;
      ch = (ch << 6) | (cc & 0x3f);
    }
    // A sequence cut short or a stray continuation byte shows as one replacement character. The
    // byte that broke the sequence is not consumed and is decoded next on its own.
    if (k != static_cast<std::size_t>(len) || (len == 1 && c >= 0x80)) ch = U'\uFFFD';
    put(ch);
    return i + k;
  }

  // i is just past ESC; returns the index after the sequence.
  std::size_t escape(std::string_view b, std::size_t i) {
    if (i >= b.size()) return i;
    const char kind = b[i];
    if (kind == '[') return csi(b, i + 1);
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {  // strings end at BEL or ST
      for (std::size_t k = i + 1; k < b.size(); ++k) {
        if (b[k] == '\a') return k + 1;
        if (b[k] == 0x1b && k + 1 < b.size() && b[k + 1] == '\\') return k + 2;
      }
      // An unterminated string swallows the rest of the input, so a title sent in part never shows
      // up as text.
      return b.size();
    }
    // The row is saved relative to the screen, so a restore after scrolling returns to the same
    // place on the screen.
    if (kind == '7') saved_ = {row_ - top(), col_};
    if (kind == '8') move_to(top() + saved_.first, saved_.second);
    if (kind == 'D') line_feed();
    if (kind == 'E') {
      col_ = 0;
      line_feed();
    }
    if (kind == 'M' && row_ > top()) --row_;
    if ((kind == '(' || kind == ')' || kind == '*' || kind == '+' || kind == '#' || kind == '%') && i + 1 < b.size())
      return i + 2;  // charset designations and the like carry one more byte
    return i + 1;
  }

  std::size_t csi(std::string_view b, std::size_t i) {
    // -1 marks an omitted parameter: "5;;7" becomes 5, -1, 7.
    std::vector<int> p(1, -1);
    bool is_private = false;
    for (; i < b.size(); ++i) {
      const auto c = static_cast<unsigned char>(b[i]);
      if (c >= '0' && c <= '9') {
        // The first digit replaces the -1 and later ones shift it: "12" goes from -1 to 1 to 12.
        p.back() = (p.back() < 0 ? 0 : p.back() * 10) + (c - '0');
      } else if (c == ';' || c == ':') {
        p.push_back(-1);
      } else if (c >= 0x3c && c <= 0x3f) {
        // Such sequences, for example the cursor switch ESC [ ? 25 l, are read to their final byte
        // so that none of it prints, but are not carried out.
        is_private = true;  // '?', '>', '=', '<'
      } else if (c >= 0x20 && c <= 0x2f) {
        is_private = true;  // intermediates: nothing we model
      } else if (c >= 0x40 && c <= 0x7e) {
        if (!is_private) command(static_cast<char>(c), p);
        return i + 1;
      } else {
        return i;  // malformed: let the byte be seen on its own
      }
    }
    // The input ended inside the sequence, which then has no effect.
    return i;
  }

  void command(char final, const std::vector<int>& p) {
    // Zero counts as omitted, so ESC [ ; 5 H means row 1, column 5, and moves to the screen's top
    // line and column index 4.
    const auto arg = [&](std::size_t k, int dflt) { return k < p.size() && p[k] > 0 ? p[k] : dflt; };
    const int n = arg(0, 1);
    const int srow = row_ - top();
    switch (final) {
      case 'H':
      case 'f': move_to(top() + arg(0, 1) - 1, arg(1, 1) - 1); break;
      case 'A': move_to(row_ - n, col_); break;
      case 'B': move_to(row_ + n, col_); break;
      case 'C': move_to(row_, col_ + n); break;
      case 'D': move_to(row_, col_ - n); break;
      case 'E': move_to(row_ + n, 0); break;
      case 'F': move_to(row_ - n, 0); break;
      case 'G':
      case '`': move_to(row_, n - 1); break;
      case 'd': move_to(top() + n - 1, col_); break;
      case 's': saved_ = {srow, col_}; break;
      case 'u': move_to(top() + saved_.first, saved_.second); break;
      case 'X': erase(row_, col_, col_ + n); break;
      case 'K': {
        // Mode 0 is meaningful here, so n cannot be used: it has already turned an omitted or zero
        // parameter into 1.
        const int mode = p[0] < 0 ? 0 : p[0];
        if (mode == 0) erase(row_, col_, cols_);
        // The cell under the cursor is erased too, hence the + 1 on the exclusive end.
        if (mode == 1) erase(row_, 0, col_ + 1);
        if (mode == 2) erase(row_, 0, cols_);
        break;
      }
      case 'J': {
        const int mode = p[0] < 0 ? 0 : p[0];
        const int last = static_cast<int>(lines_.size()) - 1;
        if (mode == 0) {
          erase(row_, col_, cols_);
          for (int r = row_ + 1; r <= last; ++r) erase(r, 0, cols_);
        } else if (mode == 1) {
          for (int r = top(); r < row_; ++r) erase(r, 0, cols_);
          erase(row_, 0, col_ + 1);
        } else {
          // Starts at top(), so lines that scrolled off remain in the history; the cursor does not
          // move.
          for (int r = top(); r <= last; ++r) erase(r, 0, cols_);
        }
        break;
      }
      default: break;  // SGR ('m'), scroll regions, device reports: nothing visible
    }
  }

  static void append_utf8(std::string& s, char32_t ch) {
    if (ch < 0x80) {
      s += static_cast<char>(ch);
    } else if (ch < 0x800) {
      s += static_cast<char>(0xc0 | (ch >> 6));
      s += static_cast<char>(0x80 | (ch & 0x3f));
    } else if (ch < 0x10000) {
      s += static_cast<char>(0xe0 | (ch >> 12));
      s += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
      s += static_cast<char>(0x80 | (ch & 0x3f));
    } else {
      s += static_cast<char>(0xf0 | (ch >> 18));
      s += static_cast<char>(0x80 | ((ch >> 12) & 0x3f));
      s += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
      s += static_cast<char>(0x80 | (ch & 0x3f));
    }
  }

  int cols_, rows_;
  std::vector<std::u32string> lines_;
  int row_ = 0, col_ = 0;
  bool wrap_pending_ = false;
  std::pair<int, int> saved_{0, 0};
};

}  // namespace

std::vector<std::string> screen_lines(std::string_view bytes, int cols, int rows) {
  Screen screen(cols, rows);
  screen.feed(bytes);
  return screen.lines();
}

std::string screen_text(std::string_view bytes, int cols, int rows) {
  const auto lines = screen_lines(bytes, cols, rows);
  std::string out;
  // Newlines go between lines only, so the text has none at its end and an empty screen gives an
  // empty string.
  for (std::size_t k = 0; k < lines.size(); ++k) out += (k ? "\n" : "") + lines[k];
  return out;
}

}  // namespace paramlab::test
