// The module LINEINFO: report lines that name the function, line and source file of an address,
// looked up in the program's own executable, which is read only when a report needs it.
#include "lineinfo.h"

#include <cstdlib>
#include <memory>

#include "debuginfo.h"
#include "filerec.h"
#include "system/cleanup.h"
#include "system/report.h"
#include "textrec.h"

namespace paramlab {

bool OPENED = false;
void* FAULTADDR = nullptr;

namespace {

struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};

// A copy of the executable that holds the parts its reader needs, and what the reader made of
// them; present while OPENED. The rest of the copy is never read: its pages are never touched.
struct LineTables {
  std::unique_ptr<uint8_t, FreeBytes> bytes;
  std::unique_ptr<DebugInfo> info;
};
LineTables* TABLES = nullptr;

// The program's executable, an untyped file of 1-byte records, open while OPENED.
FILEREC EXEFILE = {UNUSEDHANDLE, FMCLOSED, 0, {}, {}, {}};

bool executable_open() { return EXEFILE.MODE == FMINPUT; }

// Closing a file that was only read loses nothing: a failure of the close is not kept, and a
// result code pending before it stays as it was.
void close_executable() {
  if (!executable_open()) return;
  uint16_t pending = INOUTRES;
  INOUTRES = 0;
  CLOSE(EXEFILE);
  INOUTRES = pending;
}

// Reads in pieces of this many bytes, each checked as it comes.
constexpr size_t READ_PIECE = 1 << 20;
// An executable larger than this is not read: its line information is taken as missing.
constexpr int64_t LARGEST_EXECUTABLE = int64_t{1} << 30;

// Opens the executable and reads its line information. A failed open, or an executable without
// line information, gives false; a failed read after the open is a run-time error.
bool OPEN_LINEINFO() {
  // With a result code pending, no file operation would run: the attempt ends as a failed open.
  if (INOUTRES != 0 || ARGC < 1 || !ARGV || !ARGV[0] || !ARGV[0][0]) return false;
  close_executable();  // left open by an attempt that a run-time error cut short
  ASSIGN(EXEFILE, ARGV[0]);
  // Read only, and shared with every other opener for as long as it is open.
  uint8_t saved_mode = FILEMODE;
  FILEMODE = FMSHAREDENYNONE;
  RESET(EXEFILE, 1);
  FILEMODE = saved_mode;
  if (INOUTRES != 0) {
    INOUTRES = 0;
    return false;
  }
  auto tables = std::make_unique<LineTables>();
  with_cleanup_frame([&] {
    int64_t size = FILESIZE(EXEFILE);
    io_check();
    if (size <= 0 || size > LARGEST_EXECUTABLE) return;
    tables->bytes.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1)));
    if (!tables->bytes) return;
    uint8_t* image = tables->bytes.get();
    fetch_debug_parts(image, static_cast<size_t>(size), [&](size_t offset, size_t count) {
      SEEK(EXEFILE, static_cast<int64_t>(offset));
      io_check();
      for (size_t done = 0; done < count; done += READ_PIECE) {
        size_t piece = count - done < READ_PIECE ? count - done : READ_PIECE;
        BLOCKREAD(EXEFILE, image + offset + done, static_cast<int32_t>(piece));
        io_check();
      }
    });
    tables->info = open_debug_info(image, static_cast<size_t>(size));
  });
  if (!tables->info) {
    close_executable();
    return false;
  }
  TABLES = tables.release();
  OPENED = true;
  return true;
}

void assign(ShortString& target, const std::string& text) { target.assign(text.data(), text.size()); }

}  // namespace

void LINEINFO_init() { BACKTRACESTRFUNC = STABBACKTRACESTR; }

void LINEINFO_finalize() {
  close_executable();
  delete TABLES;
  TABLES = nullptr;
  OPENED = false;
}

bool GETLINEINFO(uintptr_t ADDR, ShortString& FUNC, ShortString& SOURCE, int32_t& LINE) {
  FUNC = ShortString();
  SOURCE = ShortString();
  LINE = 0;
  if (!OPENED && !OPEN_LINEINFO()) return false;
  AddressKind kind = FAULTADDR && ADDR == reinterpret_cast<uintptr_t>(FAULTADDR) ? AddressKind::fault_address
                                                                                 : AddressKind::return_address;
  CodeLocation where;
  if (TABLES->info->find(ADDR, kind, where)) {
    // The readers give plain names, which carry no type after a colon; a colon left in one belongs
    // to its template arguments, so the name is kept whole.
    assign(FUNC, where.function);
    assign(SOURCE, where.source);
    LINE = where.line;
  }
  return true;
}

ShortString STABBACKTRACESTR(void* ADDR) {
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
