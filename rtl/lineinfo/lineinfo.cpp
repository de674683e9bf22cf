// The module LINEINFO: report lines that name the function, line and source file of an address,
// looked up in the program's own executable, which is read only when a report needs it. Nothing
// here allocates or takes a lock: the report of a fault may run while the interrupted code holds
// the heap's lock, or after it broke the heap.
#include "lineinfo.h"

#include "executable.h"
#include "filerec.h"
#include "lineinfo_format.h"
#include "osapi.h"
#include "rarely_run.h"
#include "sysfile/sysfile.h"
#include "system/cleanup.h"
#include "system/report.h"
#include "textrec.h"

namespace paramlab {

bool OPENED = false;
void* FAULTADDR = nullptr;

namespace {

// What the reader made of the executable's copy below; present while OPENED.
const DebugInfo* TABLES = nullptr;

// The copy of the executable that holds the parts its reader needs, each at its offset in the
// file: pages of its own, mapped when a report first needs them (a system call, which neither
// allocates from the heap nor takes its lock), so that a run without a report never reserves
// them; the parts never fetched are never touched, so their pages cost nothing. An executable
// larger than this, or one whose copy cannot be mapped, is taken as one without line information.
constexpr size_t LARGEST_EXECUTABLE = size_t{64} << 20;
uint8_t* EXECUTABLE_COPY = nullptr;
size_t COPY_SIZE = 0;

void release_copy() {
  if (EXECUTABLE_COPY) VirtualFree(EXECUTABLE_COPY, 0, MEM_RELEASE);
  EXECUTABLE_COPY = nullptr;
  COPY_SIZE = 0;
}

// A copy of size bytes, zeroed; null when none can be had.
RARELY_RUN uint8_t* copy_of_size(size_t size) {
  if (EXECUTABLE_COPY && COPY_SIZE == size) return EXECUTABLE_COPY;
  release_copy();
  EXECUTABLE_COPY = static_cast<uint8_t*>(VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  if (EXECUTABLE_COPY) COPY_SIZE = size;
  return EXECUTABLE_COPY;
}

// The program's executable, an untyped file of 1-byte records, open while OPENED.
FILEREC EXEFILE = {UNUSEDHANDLE, FMCLOSED, 0, {}, {}, {}};

bool executable_open() { return EXEFILE.MODE == FMINPUT; }

// Closing a file that was only read loses nothing: a failure of the close is not kept, and a
// result code pending before it stays as it was.
void close_executable() {
  if (!executable_open()) return;
  uint16_t pending = INOUTRES();
  INOUTRES() = 0;
  CLOSE(EXEFILE);
  INOUTRES() = pending;
}

// Reads in pieces of this many bytes, each checked as it comes.
constexpr size_t READ_PIECE = 1 << 20;

// Opens the running executable itself, read only and shared with every other opener for as long
// as it is open; only a regular file counts, never a pipe or a device. False where it cannot be.
bool open_executable() {
  char16_t name[FILERECNAMELENGTH];
  const int32_t length = running_executable_name(name, FILERECNAMELENGTH);
  if (length <= 0) return false;
  ASSIGN(EXEFILE, "");
  for (int32_t i = 0; i < FILERECNAMELENGTH; ++i) EXEFILE.NAME[i] = i < length ? name[i] : u'\0';
  uint8_t saved_mode = FILEMODE;
  FILEMODE = FMSHAREDENYNONE;
  RESET(EXEFILE, 1);
  FILEMODE = saved_mode;
  if (INOUTRES() != 0) {
    INOUTRES() = 0;
    return false;
  }
  if (GetFileType(os_handle(EXEFILE.HANDLE)) != FILE_TYPE_DISK) {
    close_executable();
    return false;
  }
  return true;
}

// Reads the executable's line information, opening it unless it was opened at start. A failed
// open, or an executable without line information, gives false; a failed read after the open is a
// run-time error.
RARELY_RUN bool OPEN_LINEINFO() {
  // With a result code pending, no file operation would run: the attempt ends as a failed open.
  if (INOUTRES() != 0) return false;
  // One left open by an attempt that a run-time error cut short is opened again, unless it is the
  // one opened at start (every part is fetched at its offset).
  if (!OPEN_EXECUTABLE_AT_START) close_executable();
  if (!executable_open() && !open_executable()) return false;
  const DebugInfo* info = nullptr;
  with_cleanup_frame([&] {
    int64_t size = FILESIZE(EXEFILE);
    io_check();
    if (size <= 0 || static_cast<uint64_t>(size) > LARGEST_EXECUTABLE) return;
    uint8_t* image = copy_of_size(static_cast<size_t>(size));
    if (!image) return;
    fetch_debug_parts(image, static_cast<size_t>(size), [image](size_t offset, size_t count) {
      SEEK(EXEFILE, static_cast<int64_t>(offset));
      io_check();
      for (size_t done = 0; done < count; done += READ_PIECE) {
        size_t piece = count - done < READ_PIECE ? count - done : READ_PIECE;
        BLOCKREAD(EXEFILE, image + offset + done, static_cast<int32_t>(piece));
        io_check();
      }
    });
    info = open_debug_info(image, static_cast<size_t>(size));
  });
  if (!info) {
    close_executable();
    return false;
  }
  TABLES = info;
  OPENED = true;
  return true;
}

}  // namespace

void LINEINFO_init() {
  BACKTRACESTRFUNC = STABBACKTRACESTR;
  if (OPEN_EXECUTABLE_AT_START) open_executable();
}

void LINEINFO_finalize() {
  // The report comes after the finalisers: the executable opened at start stays open for it (the
  // process's end closes it).
  if (!OPEN_EXECUTABLE_AT_START) close_executable();
  TABLES = nullptr;
  OPENED = false;
  release_copy();
}

RARELY_RUN bool GETLINEINFO(uintptr_t ADDR, ShortString& FUNC, ShortString& SOURCE, int32_t& LINE) {
  FUNC = ShortString();
  SOURCE = ShortString();
  LINE = 0;
  if (!OPENED && !OPEN_LINEINFO()) return false;
  AddressKind kind = FAULTADDR && ADDR == reinterpret_cast<uintptr_t>(FAULTADDR) ? AddressKind::fault_address
                                                                                 : AddressKind::return_address;
  CodeLocation where;
  if (TABLES->find(ADDR, kind, where)) {
    // The readers give plain names, which carry no type after a colon; a colon left in one belongs
    // to its template arguments, so the name is kept whole.
    FUNC = where.function;
    SOURCE = where.source;
    LINE = where.line;
  }
  return true;
}

RARELY_RUN ShortString STABBACKTRACESTR(void* ADDR) {
  // A look-up that fails inside itself must not come back here: the plain form stands in meanwhile.
  TBACKTRACESTRFUNC saved = BACKTRACESTRFUNC;
  BACKTRACESTRFUNC = SYSBACKTRACESTR;
  ShortString FUNC, SOURCE;
  int32_t LINE = 0;
  GETLINEINFO(reinterpret_cast<uintptr_t>(ADDR), FUNC, SOURCE, LINE);
  ShortString line = FORMAT_LINEINFO(ADDR, FUNC, SOURCE, LINE);
  // Without line information the plain form stays for the rest of the run: no later line tries again.
  if (OPENED) BACKTRACESTRFUNC = saved;
  return line;
}

}  // namespace paramlab
