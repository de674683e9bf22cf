// Device transfers: the console and byte roads of text, a text file's output slot, closing, device test, positioning.
#include "sysfile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "error_numbers.h"
#include "osapi.h"
#include "sysfile_seek.h"
#include "sysos.h"
#include "unicode/ascii.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"
#include "utf8.h"
#include "utf_units.h"

namespace paramlab {

TFILEENCODING DEFAULTFILEENCODING = FE8BIT;
uint32_t STDINPUTHANDLE = 0;
uint32_t STDOUTPUTHANDLE = 0;
uint32_t STDERRORHANDLE = 0;
bool STDINPUTISCONSOLE = false;
bool STDOUTPUTISCONSOLE = false;
bool STDERRORISCONSOLE = false;

void fail_from_last_error() {
  ERRNO() = static_cast<int32_t>(GetLastError());
  ERRNO2INOUTRES();
}

// A read that fails because the writer has gone is the end of the input, not an error.
void fail_read_from_last_error() {
  ERRNO() = static_cast<int32_t>(GetLastError());
  if (ERRNO() == ERROR_BROKEN_PIPE) {
    ERRNO() = 0;
    return;
  }
  ERRNO2INOUTRES();
}

namespace {

TFILEENCODING resolve(TFILEENCODING e) { return e == FEDEFAULT ? DEFAULTFILEENCODING : e; }

bool console_output(uint32_t H) {
  return (H == STDOUTPUTHANDLE && STDOUTPUTISCONSOLE) || (H == STDERRORHANDLE && STDERRORISCONSOLE);
}
bool console_input(uint32_t H) { return H == STDINPUTHANDLE && STDINPUTISCONSOLE; }

// What kind of object a handle names (a device, a stream that cannot move back, or a file that
// can), asked of the system once per handle rather than at every read, open and close. A handle
// names one object from its opening to its closing, and the runtime closes handles only through
// DO_CLOSE, which forgets the kind before the value can name another object. A value off the
// table (not a multiple of 4, or too large) is asked about each time.
enum : uint8_t { KIND_UNKNOWN = 0, KIND_STREAM = 1, KIND_SEEKABLE = 2, KIND_DEVICE = 3 };
constexpr uint32_t KNOWN_HANDLES = 1024;
std::atomic<uint8_t> known_kinds[KNOWN_HANDLES];

std::atomic<uint8_t>* kind_slot(uint32_t H) {
  return H % 4 == 0 && H / 4 < KNOWN_HANDLES ? &known_kinds[H / 4] : nullptr;
}

uint8_t kind_of(uint32_t H) {
  std::atomic<uint8_t>* slot = kind_slot(H);
  if (slot) {
    if (uint8_t kind = slot->load()) return kind;
  }
  const DWORD type = GetFileType(os_handle(H));
  // A failed question is asked again next time.
  if (type == FILE_TYPE_UNKNOWN) return KIND_UNKNOWN;
  const uint8_t kind = type == FILE_TYPE_DISK ? KIND_SEEKABLE : type == FILE_TYPE_CHAR ? KIND_DEVICE : KIND_STREAM;
  if (slot) slot->store(kind);
  return kind;
}

bool is_seekable(uint32_t H) { return kind_of(H) == KIND_SEEKABLE; }

void forget_kind(uint32_t H) {
  if (std::atomic<uint8_t>* slot = kind_slot(H)) slot->store(KIND_UNKNOWN);
}

// Bytes a read took from a handle that cannot move back (a pipe, a terminal) and could not
// convert yet: the start of a character whose rest comes with the next read. At most a few
// bytes per handle, kept until that read.
struct Carry {
  uint32_t handle;
  uint8_t count;
  uint8_t bytes[4];
};
std::vector<Carry> carries;

// Transfers on different handles may run in several threads at once, and all of them share the
// table. Each hold is a few instructions long, so a spin lock does: it needs nothing of the
// platform's thread library.
std::atomic_flag carries_busy = ATOMIC_FLAG_INIT;
class CarriesHeld {
 public:
  CarriesHeld() {
    while (carries_busy.test_and_set(std::memory_order_acquire)) {}
  }
  ~CarriesHeld() { carries_busy.clear(std::memory_order_release); }
  CarriesHeld(const CarriesHeld&) = delete;
  CarriesHeld& operator=(const CarriesHeld&) = delete;
};

// The caller holds the table.
Carry* find_carry(uint32_t h) {
  for (Carry& c : carries)
    if (c.handle == h) return &c;
  return nullptr;
}

bool has_carry(uint32_t h) {
  CarriesHeld held;
  return find_carry(h) != nullptr;
}

// Moves the carried bytes of h to dest; returns their count.
uint32_t take_carry(uint32_t h, uint8_t* dest) {
  CarriesHeld held;
  Carry* c = find_carry(h);
  if (!c) return 0;
  uint32_t n = c->count;
  std::memcpy(dest, c->bytes, n);
  *c = carries.back();
  carries.pop_back();
  return n;
}

void keep_carry(uint32_t h, const uint8_t* bytes, uint32_t n) {
  if (n == 0) return;
  Carry c{h, static_cast<uint8_t>(n), {}};
  std::memcpy(c.bytes, bytes, n);
  CarriesHeld held;
  carries.push_back(c);
}

// Length of the incomplete last character of bytes in the ANSI code page.
uint32_t ansi_incomplete_tail(const uint8_t* bytes, uint32_t count) {
  if (GetACP() == CP_UTF8) return utf8_incomplete_tail(bytes, count);
  uint32_t i = 0;
  while (i < count) i += IsDBCSLeadByte(bytes[i]) ? 2 : 1;
  return i > count ? 1 : 0;
}

// Hands back bytes that a read took but did not convert: by moving the position back where the
// handle allows it, else by keeping them for its next read.
void hand_back(uint32_t H, bool seekable, const uint8_t* bytes, uint32_t n) {
  if (n == 0) return;
  if (seekable) DO_SEEK_CURRENT(H, -static_cast<int64_t>(n));
  else keep_carry(H, bytes, n);
}

bool read_bytes(uint32_t H, void* target, uint32_t asked, uint32_t& got) {
  DWORD n = 0;
  if (!ReadFile(os_handle(H), target, asked, &n, nullptr)) {
    fail_read_from_last_error();
    got = 0;
    return false;
  }
  got = n;
  return true;
}

// Room for the bytes of one transfer: on the stack for up to a buffer's worth in the longest form.
class ByteRoom {
 public:
  explicit ByteRoom(uint32_t size) : data_(stack_) {
    if (size > sizeof stack_) {
      heap_.reset(new uint8_t[size]);
      data_ = heap_.get();
    }
  }
  uint8_t* get() { return data_; }

 private:
  uint8_t stack_[3 * TEXTRECBUFSIZE];
  std::unique_ptr<uint8_t[]> heap_;
  uint8_t* data_;
};

// Inline in DO_READ_TEXT, as read_bytes is in it: every frame between the read and its caller costs
// again when the call returns.
[[gnu::always_inline]] inline int32_t read_8bit(uint32_t H, char16_t* ADDR, int32_t LEN, bool seekable) {
  ByteRoom room(static_cast<uint32_t>(LEN));
  uint8_t* buffer = room.get();
  uint32_t kept = seekable ? 0 : take_carry(H, buffer);
  uint32_t asked = static_cast<uint32_t>(LEN) - kept;
  uint32_t got = 0;
  read_bytes(H, buffer + kept, asked, got);
  uint32_t N = kept + got;
  if (N == 0) return 0;
  // ASCII is itself in every code page and never ends inside a character.
  if (widen_ascii(buffer, static_cast<int32_t>(N), ADDR)) return static_cast<int32_t>(N);
  // At the end of the input an incomplete character is converted as it stands.
  bool at_end = got == 0 || (seekable && got < asked);
  uint32_t tail = at_end ? 0 : ansi_incomplete_tail(buffer, N);
  hand_back(H, seekable, buffer + N - tail, tail);
  if (N == tail) return 0;
  int converted = MULTIBYTETOWIDECHAR(CP_ACP, MB_PRECOMPOSED, reinterpret_cast<LPCCH>(buffer),
                                      static_cast<int>(N - tail), os_wide(ADDR), static_cast<int>(N));
  // Bytes were read but none delivered: an error, never the end of the input.
  if (converted <= 0) fail_from_last_error();
  return std::max(converted, 0);
}

int32_t read_utf8(uint32_t H, char16_t* ADDR, int32_t LEN, bool seekable) {
  // A seekable file is asked for the longest form of a full buffer and moves back over the
  // surplus. A pipe or terminal is asked for no more bytes than the buffer has characters, so the
  // only surplus is a character cut off at the end of the read, which is kept for the next.
  uint32_t capacity = seekable ? 3u * static_cast<uint32_t>(LEN) : static_cast<uint32_t>(LEN);
  ByteRoom room(capacity);
  uint8_t* buffer = room.get();
  uint32_t kept = seekable ? 0 : take_carry(H, buffer);
  uint32_t got = 0;
  read_bytes(H, buffer + kept, capacity - kept, got);
  uint32_t N = kept + got;
  uint32_t consumed = 0;
  uint32_t result = UTF8TOUNICODE(ADDR, static_cast<uint32_t>(LEN), buffer, N, consumed);
  // A sequence cut off by the end of the input never appears.
  if (!(got == 0 && !seekable)) hand_back(H, seekable, buffer + consumed, N - consumed);
  return static_cast<int32_t>(result);
}

int32_t read_utf16(uint32_t H, char16_t* ADDR, int32_t LEN, bool seekable) {
  uint8_t* bytes = reinterpret_cast<uint8_t*>(ADDR);
  uint32_t kept = seekable ? 0 : take_carry(H, bytes);
  uint32_t got = 0;
  read_bytes(H, bytes + kept, 2u * static_cast<uint32_t>(LEN) - kept, got);
  uint32_t N = kept + got;
  // An odd last byte of a file is dropped; from a pipe it is the first half of the next unit.
  if ((N & 1) && !seekable && got != 0) keep_carry(H, bytes + N - 1, 1);
  return static_cast<int32_t>(N / 2);
}

// The byte road of a text write; inline in both callers below, so that the system call is made
// from their frames (docs/architecture.md says why).
[[gnu::always_inline]] inline int32_t write_text(uint32_t H, const char16_t* ADDR, int32_t LEN,
                                                 TFILEENCODING ENCODING) {
  if (console_output(H)) {
    DWORD written = 0;
    if (!WRITECONSOLEW(os_handle(H), ADDR, static_cast<DWORD>(LEN), &written, nullptr)) {
      fail_from_last_error();
      written = 0;
    }
    return static_cast<int32_t>(written);
  }
  const void* bytes = ADDR;
  uint32_t L = 0;
  // A transfer of at most a buffer's worth takes its byte form on the stack; the manager's move
  // keeps its say over every 8-bit text that is not ASCII.
  uint8_t stack_bytes[3 * TEXTRECBUFSIZE];
  std::string ansi;
  std::unique_ptr<uint8_t[]> utf8;
  TFILEENCODING E = resolve(ENCODING);
  switch (E) {
    case FE8BIT:
      if (LEN <= TEXTRECBUFSIZE && wide2ansi_keeps_ascii() && narrow_ascii(ADDR, LEN, stack_bytes)) {
        bytes = stack_bytes;
        L = static_cast<uint32_t>(std::max(LEN, 0));
        break;
      }
      WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(ADDR, ansi, LEN);
      bytes = ansi.data();
      L = static_cast<uint32_t>(ansi.size());
      break;
    case FEUTF8: {
      uint32_t room = 3u * static_cast<uint32_t>(std::max(LEN, 0));
      uint8_t* target = stack_bytes;
      if (LEN > TEXTRECBUFSIZE) {
        utf8.reset(new uint8_t[room]);
        target = utf8.get();
      }
      L = UNICODETOUTF8(target, room, ADDR, static_cast<uint32_t>(std::max(LEN, 0)));
      bytes = target;
      break;
    }
    case FEUTF16: L = 2u * static_cast<uint32_t>(LEN); break;
    default:
      // No such byte form: nothing reaches the device, and the caller sees a failed write.
      return 0;
  }
  DWORD written = 0;
  if (!WriteFile(os_handle(H), bytes, L, &written, nullptr)) {
    fail_from_last_error();
    written = 0;
  }
  if (E == FEUTF16) return static_cast<int32_t>(written / 2);
  return (L > 0 && written == L) ? LEN : 0;
}

}  // namespace

int32_t DO_WRITE_TEXT(uint32_t H, const char16_t* ADDR, int32_t LEN, TFILEENCODING ENCODING) {
  return write_text(H, ADDR, LEN, ENCODING);
}

// The output slot of a text file, kept with the byte road so that its transfer is made from this
// frame.
void FILEWRITEFUNC(TEXTREC& file) {
  if (file.BUFPOS == 0) return;
  // A full buffer that ends inside a surrogate pair keeps the pair's first half for the next
  // transfer: no device is handed half a character, which it could only write as garbage.
  int32_t count = file.BUFPOS;
  const char16_t last = file.BUFPTR[count - 1];
  const bool split_pair = count == file.BUFSIZE && count > 1 && utf::is_high_surrogate(last);
  if (split_pair) --count;
  if (write_text(file.HANDLE, file.BUFPTR, count, file.ENCODING) != count) {
    INOUTRES() = io_result::disk_write_error;
    file.BUFPOS = 0;
    return;
  }
  file.BUFPOS = 0;
  if (split_pair) file.BUFPTR[file.BUFPOS++] = last;
}

int32_t DO_READ_TEXT(uint32_t H, char16_t* ADDR, int32_t LEN, TFILEENCODING ENCODING) {
  if (console_input(H)) {
    DWORD got = 0;
    if (!READCONSOLEW(os_handle(H), ADDR, static_cast<DWORD>(LEN), &got, nullptr)) {
      fail_read_from_last_error();
      got = 0;
    }
    return static_cast<int32_t>(got);
  }
  bool seekable = is_seekable(H);
  // A pipe or terminal may hand over no more than the first bytes of a character, which are kept
  // and give no unit; no unit would read as the end of the input, so the read goes on until the
  // character is complete. At the real end, or after a failure, nothing is kept any more.
  for (;;) {
    int32_t delivered;
    switch (resolve(ENCODING)) {
      case FE8BIT: delivered = read_8bit(H, ADDR, LEN, seekable); break;
      case FEUTF8: delivered = read_utf8(H, ADDR, LEN, seekable); break;
      case FEUTF16: delivered = read_utf16(H, ADDR, LEN, seekable); break;
      default: return 0;  // no such byte form: nothing is read
    }
    if (delivered != 0 || seekable || INOUTRES() != 0 || !has_carry(H)) return delivered;
  }
}

bool DO_ISDEVICE(uint32_t HANDLE) { return kind_of(HANDLE) == KIND_DEVICE; }

void DO_CLOSE(uint32_t H) {
  if (!DO_ISDEVICE(H)) close_handle(H);
}

void close_handle(uint32_t H) {
  // What is known of the handle goes first: once closed, its value may name a new object.
  forget_kind(H);
  {
    CarriesHeld held;
    if (Carry* c = find_carry(H)) {
      *c = carries.back();
      carries.pop_back();
    }
  }
  CloseHandle(os_handle(H));
}

int32_t DO_READ(uint32_t H, void* ADDR, int32_t LEN) {
  uint32_t got = 0;
  if (LEN <= 0) return 0;
  read_bytes(H, ADDR, static_cast<uint32_t>(LEN), got);
  return static_cast<int32_t>(got);
}

}  // namespace paramlab
