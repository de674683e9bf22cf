// How the listener answers the exit-time queries and prints the screen it is handed.
#include <cstring>
#include <string>
#include <vector>

#include "listener.h"

namespace listener {

// Decides the answer to each exit-time query and prints the screen a program hands over.
// parse_options fills the Options that steer a Session, and Session::answer is the entry for the
// messages. To deny a 0xC333 query it goes through take, which writes the listener's handle into
// the program's record; msg_console_info goes to print_screen, which copies the record and then
// the cells it points at. The session remembers the last taken process, the one named by a denied
// 0xC336 and whether a second query is due, so the order of messages matters.
const char* const usage =
    "usage: console-listener [--take first|second|refuse|none|mute] [--out FILE] [--once] [--handle N]\n"
    "       console-listener --help | --version\n";

const char* const help =
    "usage: console-listener [--take first|second|refuse|none|mute] [--out FILE] [--once] [--handle N]\n"
    "       console-listener --help | --version\n"
    "\n"
    "Waits for programs that end to offer their console, takes it as --take says, and prints every\n"
    "message and each screen handed over, with its size and cursor, one \"row N|text\" line a row.\n"
    "It runs until it is interrupted (Ctrl+C).\n"
    "\n"
    "  --take first    take the console at the first query (the default)\n"
    "  --take second   let the first query pass, deny 0xC336 and take it at the second\n"
    "  --take refuse   deny 0xC336 but let the second query pass: never take it\n"
    "  --take none     let everything pass and only note what comes\n"
    "  --take mute     never answer; the program goes on after its time-out (Linux)\n"
    "  --out FILE      append the notes to FILE instead of the standard output\n"
    "  --once          end after the first screen\n"
    "  --handle N      listen under the handle N, 1 to 4294967295 (Linux; default: the process id)\n"
    "  --help          print this text and end\n"
    "  --version       print the version and end\n";

// Reads left to right, so a repeated option keeps its last value. On an error, the options before
// it have already been stored.
bool parse_options(int argc, char** argv, Options& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // False for the last argument, which sends an option that needs a value to the "needs a value"
    // branch. The next argument is taken as it stands, so "--out --once" names a file "--once".
    bool has_value = i + 1 < argc;
    if (arg == "--help") {
      options.action = Action::help;
    } else if (arg == "--version") {
      options.action = Action::version;
    } else if (arg == "--once") {
      options.once = true;
    } else if (arg == "--take" && has_value) {
      std::string v = argv[++i];
      if (v == "first") options.take = Take::first;
      else if (v == "second") options.take = Take::second;
      else if (v == "refuse") options.take = Take::refuse;
      else if (v == "none") options.take = Take::none;
      else if (v == "mute") options.take = Take::mute;
      else return error = "unknown --take " + v, false;
    } else if (arg == "--out" && has_value) {
      options.out = argv[++i];
    } else if (arg == "--handle" && has_value) {
      char* end;
      unsigned long value = std::strtoul(argv[++i], &end, 10);
      // end stops at the first character that is not part of the number, so "12x" is refused
      // there. An empty value parses as 0 and is refused by the second test.
      if (*end || value == 0 || value > 0xFFFFFFFFul)
        return error = "--handle needs a number from 1 to 4294967295", false;
      options.handle = static_cast<uint32_t>(value);
    } else if (arg == "--take" || arg == "--out" || arg == "--handle") {
      return error = arg + " needs a value", false;
    } else {
      return error = (!arg.empty() && arg[0] == '-' ? "unknown option " : "unknown argument ") + arg, false;
    }
  }
  return true;
}

namespace {

// Copied byte for byte from the other process, so order and widths must not change: 16 bytes of
// position and size, 4 of attributes and padding, 4 of length and 4 of address. cells is an
// address in that process and cannot be followed here; length counts 16-bit units.
struct ConsoleInfo {
  uint32_t cursor_x, cursor_y, width, height;
  uint16_t attributes, padding;
  int32_t length;
  uint32_t cells;
};
static_assert(sizeof(ConsoleInfo) == 28);

// Takes a code point, not a UTF-16 unit; row_text has joined or replaced surrogates before
// calling. For example, 0x20AC becomes E2 82 AC: the top 4 bits, then 6, then 6.
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One row of cells as UTF-8 text, trailing blanks cut; a pair over two cells is one character.
std::string row_text(const uint16_t* cells, uint32_t width) {
  std::string text;
  for (uint32_t x = 0; x < width; ++x) {
    // A cell is two units wide with its character first, so the next cell's character is at 2 * x
    // + 2.
    uint32_t c = cells[2 * x];
    // The test of x + 1 comes before the next cell is read, so a high half in the last column does
    // not look past the row. D83D and DE00 join to 0x10000 + 0xF400 + 0x200 = 0x1F600, and the
    // second cell is skipped.
    if (c >= 0xD800 && c < 0xDC00 && x + 1 < width && cells[2 * x + 2] >= 0xDC00 && cells[2 * x + 2] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (cells[2 * x + 2] - 0xDC00);
      ++x;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    // A zero cell counts as a blank, so it is cut from the end like a space.
    append_utf8(text, c == 0 ? ' ' : c);
  }
  // For an all-blank row the search returns npos, and npos + 1 wraps to 0, which erases the whole
  // text.
  return text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace

bool parse_request(const unsigned char* bytes, size_t size, Request& request) {
  if (size != request_size) return false;
  uint32_t words[6];
  for (int i = 0; i < 6; ++i) {
    const unsigned char* p = bytes + 4 * i;
    words[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
  }
  request = {words[0], words[1], words[2], words[3], words[4], words[5]};
  return true;
}

bool Session::take(uint32_t pid, uint32_t record) {
  // KORAHANDLE, at offset 4 of the record the query points at.
  if (!memory_.write(pid, record + 4, &own_handle_, sizeof own_handle_)) {
    std::fprintf(out_, "error: cannot write the handle into process %u\n", pid);
    return false;
  }
  // Set only after the write succeeded; a failed attempt leaves the earlier process in place.
  taken_pid_ = pid;
  return true;
}

void Session::print_screen(uint32_t pid, uint32_t record) {
  ConsoleInfo info;
  if (!memory_.read(pid, record, &info, sizeof info)) {
    std::fprintf(out_, "error: cannot read the console record of process %u\n", pid);
    return;
  }
  std::fprintf(out_, "screen %ux%u cursor %u,%u attributes 0x%02X length %d\n", info.width, info.height, info.cursor_x,
               info.cursor_y, info.attributes, info.length);
  // Sizes in 64 bits: two 32-bit factors cannot wrap there.
  const uint64_t count = static_cast<uint64_t>(info.width) * info.height;
  if (count > max_screen_cells) {
    std::fprintf(out_, "error: %llu cells, more than the %llu a screen may have\n", static_cast<unsigned long long>(count),
                 static_cast<unsigned long long>(max_screen_cells));
    return;
  }
  const uint64_t units = count * 2;
  if (info.length < 0 || static_cast<uint64_t>(info.length) != units) {
    std::fprintf(out_, "error: the length is not width x height x 2\n");
    return;
  }
  std::vector<uint16_t> cells(units);
  if (units > 0 && !memory_.read(pid, info.cells, cells.data(), units * 2)) {
    std::fprintf(out_, "error: cannot read the cells of process %u\n", pid);
    return;
  }
  // Rows up to the last that holds anything, or the cursor's. A screen without columns has no rows:
  // its height alone would make as many empty ones.
  const uint32_t height = info.width ? info.height : 0;
  uint32_t last = info.cursor_y;
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < height; ++y) {
    rows.push_back(row_text(cells.data() + 2 * static_cast<size_t>(y) * info.width, info.width));
    if (!rows.back().empty() && y > last) last = y;
  }
  for (uint32_t y = 0; y <= last && y < height; ++y) std::fprintf(out_, "row %u|%s\n", y, rows[y].c_str());
  std::fprintf(out_, "end of screen\n");
}

int32_t Session::answer(uint32_t message, uint32_t wparam, uint32_t lparam, uint32_t sender, bool& done) {
  done = false;
  int32_t result = 0;
  switch (message) {
    case msg_start_communication: {
      bool second = second_pending_;
      second_pending_ = false;
      bool deny = options_.take == Take::first || (second && options_.take == Take::second);
      // The first query names the process in wParam; the second, that of the 0xC336 before it.
      // Where the platform tells who sent it, a query naming any other process is let pass: the
      // handle is written only into the sender, never into a process the message alone names.
      uint32_t named = second ? named_pid_ : wparam;
      const bool own = sender == sender_untold || (sender != 0 && sender == named);
      if (deny && own && take(named, lparam)) result = query_deny;
      break;
    }
    case msg_thread_query:
      if (options_.take == Take::second || options_.take == Take::refuse) {
        named_pid_ = lparam;
        second_pending_ = true;
        result = query_deny;
      }
      break;
    case msg_console_info: break;
    default: return 0;
  }
  std::fprintf(out_, "message 0x%04X wParam %u lParam %u%s\n", message, wparam, lparam,
               message == msg_console_info ? ""
               : result == query_deny      ? " -> deny"
                                           : " -> pass");
  if (message == msg_console_info) {
    if (sender == 0) std::fprintf(out_, "error: the sender's process is not known\n");
    else print_screen(sender == sender_untold ? taken_pid_ : sender, lparam);
    done = options_.once;
  }
  std::fflush(out_);
  return result;
}

}  // namespace listener
