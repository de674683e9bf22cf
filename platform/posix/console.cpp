// The console as the terminal: console modes, wide text written to and read from a tty, its screen buffer.
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "console.h"
#include "handles.h"
#include "inject.h"
#include "posix_error.h"
#include "screen_buffer.h"
#include "standard_stats.h"
#include "utf8.h"

using namespace posix_layer;

namespace {

// The end-of-input mark a console reader gets for Ctrl+Z; here for Ctrl+D.
constexpr char16_t end_of_input = 26;

// What the reads of one terminal left over: units not yet delivered, and the first bytes of a
// UTF-8 sequence the next read completes.
// ReadConsoleA hands out bytes: the UTF-8 form of units it has taken but not yet delivered.
struct PendingInput {
  std::u16string units;
  std::string partial;
  std::string narrow;
};

std::mutex pending_lock;
std::unordered_map<int, PendingInput> pending;

// The descriptor of a handle that is a console, that is a terminal (one that has hung up answers
// EIO, and still is); else -1 with error 6.
constexpr unsigned memory_devices = 1;

int console_fd(HANDLE handle) {
  int fd = fd_of(handle);
  StandardStat kept;
  // A terminal is a character device, and none of the memory devices (major 1: null, zero,
  // random, ...): a standard handle that GetStdHandle saw as anything else needs no question to
  // the terminal.
  const bool no_terminal = take_standard_stat(fd, StandardQuestion::terminal, kept) &&
                           (!S_ISCHR(kept.mode) || major(kept.device) == memory_devices);
  if (fd < 0 || no_terminal || (!isatty(fd) && errno != EIO)) {
    fail_with(ERROR_INVALID_HANDLE);
    return -1;
  }
  return fd;
}

bool is_input(int fd) { return fd == STDIN_FILENO || (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }

// One read() of the terminal (canonical mode gives one line), appended to in.units as the console
// gives it: LF as CR LF, text that Ctrl+D ended without LF followed by 26, and 26 alone for an end
// of input at the start of a line. A hung-up terminal (EIO) is taken as the end of input too.
// Reads again while the bytes only began a character.
bool read_terminal(int fd, PendingInput& in) {
  char buffer[4096];
  while (in.units.empty()) {
    ssize_t got = read_uninterrupted(fd, buffer, sizeof buffer);
    if (got < 0 && errno != EIO) return fail_from_errno();
    if (got <= 0) {
      utf8_to_utf16(in.partial, true, in.units);
      in.partial.clear();
      in.units.push_back(end_of_input);
      break;
    }
    std::string bytes = std::move(in.partial);
    bytes.append(buffer, static_cast<size_t>(got));
    termios mode;
    bool known = tcgetattr(fd, &mode) == 0;
    bool canonical = known && (mode.c_lflag & ICANON);
    bool cut_by_end = canonical && bytes.back() != '\n';
    std::u16string text;
    in.partial = bytes.substr(utf8_to_utf16(bytes, cut_by_end, text).consumed);
    // What the terminal echoed as the user typed is on the screen too.
    if (known && (mode.c_lflag & ECHO)) screen_show(fd, text);
    for (char16_t unit : text) {
      if (unit == u'\n') in.units.push_back(u'\r');
      in.units.push_back(unit);
    }
    if (cut_by_end) in.units.push_back(end_of_input);
  }
  return true;
}

}  // namespace

namespace posix_layer {

void forget_console_input(int fd) {
  std::lock_guard<std::mutex> hold(pending_lock);
  pending.erase(fd);
}

}  // namespace posix_layer

// Emulates GetConsoleMode on a terminal: an input handle (standard input, or opened for reading
// only) reports processed, line and echo input as the terminal's ISIG, ICANON and ECHO say; an
// output handle processed output (OPOST), wrapping and escape sequences. Leaves out the other bits.
BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode) {
  int fd = console_fd(hConsoleHandle);
  if (fd < 0) return FALSE;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return fail_from_errno();
  DWORD mode;
  if (is_input(fd))
    mode = (t.c_lflag & ISIG ? ENABLE_PROCESSED_INPUT : 0) | (t.c_lflag & ICANON ? ENABLE_LINE_INPUT : 0) |
           (t.c_lflag & ECHO ? ENABLE_ECHO_INPUT : 0);
  else
    mode = (t.c_oflag & OPOST ? ENABLE_PROCESSED_OUTPUT : 0) | ENABLE_WRAP_AT_EOL_OUTPUT |
           ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (lpMode) *lpMode = mode;
  return TRUE;
}

// Emulates WriteConsoleW on a terminal: the units as UTF-8 in one write() (a pair as four bytes, a
// lone surrogate as EF BF BD, also one that a pair split over two calls leaves), and on the screen
// buffer. Leaves out the console's colours and escape sequences (none reach the buffer).
BOOL WINAPI WriteConsoleW(HANDLE hConsoleOutput, const VOID* lpBuffer, DWORD nNumberOfCharsToWrite,
                          LPDWORD lpNumberOfCharsWritten, LPVOID) {
  if (lpNumberOfCharsWritten) *lpNumberOfCharsWritten = 0;
  if (DWORD e = injected_error(Call::WriteConsoleW)) return fail_with(e);
  int fd = console_fd(hConsoleOutput);
  if (fd < 0) return FALSE;
  const std::u16string_view units(static_cast<const char16_t*>(lpBuffer), nNumberOfCharsToWrite);
  // A transfer of the runtime's size is converted on the stack, so that a report written after any
  // fault (the allocator's lock held, or its lists broken) allocates nothing here.
  char on_stack[3 * 512];
  std::string longer;
  const char* bytes = on_stack;
  size_t count = 0;
  if (units.size() <= sizeof on_stack / 3) {
    count = utf16_to_utf8(units, on_stack, sizeof on_stack);
  } else {
    utf16_to_utf8(units, longer);
    bytes = longer.data();
    count = longer.size();
  }
  if (!write_all(fd, bytes, count)) return fail_from_errno();
  screen_show(fd, units);
  if (lpNumberOfCharsWritten) *lpNumberOfCharsWritten = nNumberOfCharsToWrite;
  return TRUE;
}

// Emulates WriteConsoleA on a terminal: the bytes, UTF-8 being the ANSI code page, in one write(),
// and their characters on the screen buffer (a sequence the call cuts off shows as U+FFFD). Leaves
// out the reserved argument.
BOOL WINAPI WriteConsoleA(HANDLE hConsoleOutput, const VOID* lpBuffer, DWORD nNumberOfCharsToWrite,
                          LPDWORD lpNumberOfCharsWritten, LPVOID) {
  if (lpNumberOfCharsWritten) *lpNumberOfCharsWritten = 0;
  int fd = console_fd(hConsoleOutput);
  if (fd < 0) return FALSE;
  if (!write_all(fd, lpBuffer, nNumberOfCharsToWrite)) return fail_from_errno();
  std::u16string units;
  utf8_to_utf16({static_cast<const char*>(lpBuffer), nNumberOfCharsToWrite}, true, units);
  screen_show(fd, units);
  if (lpNumberOfCharsWritten) *lpNumberOfCharsWritten = nNumberOfCharsToWrite;
  return TRUE;
}

namespace {

// What the reads of fd left over, taken out of the table while a read waits, so that reads of
// other handles are not held up; keep puts back what is still left.
PendingInput take_pending(int fd) {
  std::lock_guard<std::mutex> hold(pending_lock);
  PendingInput in;
  auto kept = pending.find(fd);
  if (kept != pending.end()) {
    in = std::move(kept->second);
    pending.erase(kept);
  }
  return in;
}

void keep_pending(int fd, PendingInput&& in) {
  if (in.units.empty() && in.partial.empty() && in.narrow.empty()) return;
  std::lock_guard<std::mutex> hold(pending_lock);
  pending[fd] = std::move(in);
}

}  // namespace

// Emulates ReadConsoleW on a terminal: the line the user typed as UTF-16 with CR LF, at most
// nNumberOfCharsToRead units a call, the rest of a long line kept for the next calls on the handle;
// Ctrl+D gives 26 (see read_terminal). Leaves out the read-control record and the screen buffer.
BOOL WINAPI ReadConsoleW(HANDLE hConsoleInput, LPVOID lpBuffer, DWORD nNumberOfCharsToRead, LPDWORD lpNumberOfCharsRead,
                         LPVOID) {
  if (lpNumberOfCharsRead) *lpNumberOfCharsRead = 0;
  if (DWORD e = injected_error(Call::ReadConsoleW)) return fail_with(e);
  int fd = console_fd(hConsoleInput);
  if (fd < 0) return FALSE;
  if (nNumberOfCharsToRead == 0) return TRUE;
  PendingInput in = take_pending(fd);
  if (!in.narrow.empty()) {
    // Bytes an 8-bit read left come first.
    std::u16string units;
    utf8_to_utf16(in.narrow, true, units);
    in.units.insert(0, units);
    in.narrow.clear();
  }
  bool ok = read_terminal(fd, in);
  size_t count = std::min<size_t>(nNumberOfCharsToRead, in.units.size());
  std::copy_n(in.units.begin(), count, static_cast<char16_t*>(lpBuffer));
  in.units.erase(0, count);
  keep_pending(fd, std::move(in));
  if (lpNumberOfCharsRead) *lpNumberOfCharsRead = static_cast<DWORD>(count);
  return ok;
}

// Emulates ReadConsoleA on a terminal as ReadConsoleW does, in bytes of UTF-8 (the ANSI code
// page): at most nNumberOfCharsToRead bytes a call, the rest kept, also of a character cut by the
// count. Leaves out what ReadConsoleW does.
BOOL WINAPI ReadConsoleA(HANDLE hConsoleInput, LPVOID lpBuffer, DWORD nNumberOfCharsToRead, LPDWORD lpNumberOfCharsRead,
                         LPVOID) {
  if (lpNumberOfCharsRead) *lpNumberOfCharsRead = 0;
  int fd = console_fd(hConsoleInput);
  if (fd < 0) return FALSE;
  if (nNumberOfCharsToRead == 0) return TRUE;
  PendingInput in = take_pending(fd);
  bool ok = true;
  if (in.narrow.empty()) {
    ok = read_terminal(fd, in);
    utf16_to_utf8(in.units, in.narrow);
    in.units.clear();
  }
  size_t count = std::min<size_t>(nNumberOfCharsToRead, in.narrow.size());
  std::memcpy(lpBuffer, in.narrow.data(), count);
  in.narrow.erase(0, count);
  keep_pending(fd, std::move(in));
  if (lpNumberOfCharsRead) *lpNumberOfCharsRead = static_cast<DWORD>(count);
  return ok;
}

namespace {

// The descriptor of a console output handle (a terminal not open for reading only), else -1 with 6.
int console_output_fd(HANDLE handle) {
  int fd = console_fd(handle);
  if (fd >= 0 && is_input(fd)) {
    fail_with(ERROR_INVALID_HANDLE);
    return -1;
  }
  return fd;
}

}  // namespace

// Emulates GetConsoleScreenBufferInfo over the layer's screen buffer of the terminal: the terminal's
// width, 300 rows, the cursor, attributes 0x07 and the rows the terminal shows. Leaves out nothing
// of the record; input handles and non-terminals fail with 6.
BOOL WINAPI GetConsoleScreenBufferInfo(HANDLE hConsoleOutput, PCONSOLE_SCREEN_BUFFER_INFO lpConsoleScreenBufferInfo) {
  int fd = console_output_fd(hConsoleOutput);
  if (fd < 0) return FALSE;
  if (!lpConsoleScreenBufferInfo) return fail_with(ERROR_INVALID_PARAMETER);
  screen_info(fd, *lpConsoleScreenBufferInfo);
  return TRUE;
}

// Emulates ReadConsoleOutputW over the layer's screen buffer: the cells of the region, cut to the
// screen and to the caller's buffer, with the region set to what was read. Leaves out nothing;
// input handles and non-terminals fail with 6.
BOOL WINAPI ReadConsoleOutputW(HANDLE hConsoleOutput, PCHAR_INFO lpBuffer, COORD dwBufferSize, COORD dwBufferCoord,
                               PSMALL_RECT lpReadRegion) {
  int fd = console_output_fd(hConsoleOutput);
  if (fd < 0) return FALSE;
  if (!lpReadRegion) return fail_with(ERROR_INVALID_PARAMETER);
  return screen_read(fd, lpBuffer, dwBufferSize, dwBufferCoord, *lpReadRegion);
}
