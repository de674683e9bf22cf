// Start-up: the module table, the runtime's own initialisation in its fixed order, the standard files.
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "arch/fpu.h"
#include "arguments.h"
#include "console_handoff.h"
#include "error_numbers.h"
#include "errorbox.h"
#include "lineinfo/lineinfo.h"
#include "osapi.h"
#include "sysfile/sysfile.h"
#include "sysfile/sysfile_seek.h"
#include "sysfile/sysos.h"
#include "system_init.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

namespace paramlab {

// Brings the program up by walking a table of init and final routine pairs in slot order. Slot 0
// holds SYSTEM_init, so separators, stack bounds, the heap handler, the standard files and the
// arguments are set before a later module's init runs. Added modules must be in the table before
// initialize_units reaches its end, and ISCONSOLE must be settled before then too, since it
// decides how the standard files are opened.
bool ISCONSOLE = false;
uint16_t EXITCODE = 0;
TPROCEDURE EXITPROC = nullptr;
TPROCEDURE INITPROC = nullptr;
uint32_t __stklen = 262144;
int32_t ARGC = 0;
char** ARGV = nullptr;
char THOUSANDSEPARATOR = ',';
char DECIMALSEPARATOR = '.';

// The system module and the line-information module; the program's own modules follow (add_module).
TINITFINALTABLE INITFINAL = {2, 0, {{SYSTEM_init, SYSTEM_finalize}, {LINEINFO_init, LINEINFO_finalize}}};

// Slots 0 and 1 are taken from the start, so the first module added lands in slot 2. A full table
// is left unchanged and gives false.
bool add_module(TPROCEDURE init, TPROCEDURE final) {
  if (INITFINAL.TABLECOUNT >= MAXINITFINAL) return false;
  INITFINAL.PROCS[INITFINAL.TABLECOUNT++] = {init, final};
  return true;
}

void initialize_units() {
  for (int32_t i = 0; i < INITFINAL.TABLECOUNT; ++i) {
    if (INITFINAL.PROCS[i].INIT) INITFINAL.PROCS[i].INIT();
    // Raised only once the init has returned: while slot 2 initialises, the count is still 2. A
    // slot without an init counts too.
    INITFINAL.INITCOUNT = i + 1;
  }
  if (INITPROC) INITPROC();
}

uint32_t CHECKINITIALSTKLEN(uint32_t stklen) { return stklen; }

namespace {

char locale_character(LCID locale, LCTYPE type, char fallback) {
  char text[8] = {};
  // The returned length includes the terminator, so an empty separator gives 1 and needs the
  // second test. Only the first character of a longer separator is kept.
  if (GetLocaleInfoA(locale, type, text, sizeof text) > 0 && text[0] != 0) return text[0];
  return fallback;
}

void GETNUMBERSFORMATSETTINGS() {
  LCID locale = GetThreadLocale();
  THOUSANDSEPARATOR = locale_character(locale, LOCALE_STHOUSAND, ',');
  DECIMALSEPARATOR = locale_character(locale, LOCALE_SDECIMAL, '.');
}

// The heap is the C++ heap; a request it cannot meet is a heap overflow.
[[noreturn]] void heap_exhausted() { HANDLEERROR(run_error::heap_overflow); }
// operator new calls its handler again and again until memory is found, so the handler must not
// return.
void INITHEAP() { std::set_new_handler(heap_exhausted); }

bool is_console(uint32_t handle) {
  DWORD mode = 0;
  // The call fails for a handle redirected to a file or pipe, which therefore counts as no
  // console.
  return GetConsoleMode(os_handle(handle), &mode) != 0;
}

char* copy_string(const std::string& s) {
  char* p = new char[s.size() + 1];
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

}  // namespace

void SYSINITSTDIO() {
  STDINPUTHANDLE = os_handle_value(GetStdHandle(STD_INPUT_HANDLE));
  STDOUTPUTHANDLE = os_handle_value(GetStdHandle(STD_OUTPUT_HANDLE));
  STDERRORHANDLE = os_handle_value(GetStdHandle(STD_ERROR_HANDLE));
  STDINPUTISCONSOLE = is_console(STDINPUTHANDLE);
  STDOUTPUTISCONSOLE = is_console(STDOUTPUTHANDLE);
  STDERRORISCONSOLE = is_console(STDERRORHANDLE);
  if (!ISCONSOLE) {
    // A program without a console shows its standard output and error in the error box and
    // keeps its other standard files closed.
    ASSIGNERROR(STDERR());
    ASSIGNERROR(STDOUT());
    for (TEXTREC* f : {&OUTPUT(), &INPUT(), &ERROUTPUT()}) ASSIGN(*f, "");
    return;
  }
  OPENSTDIO(INPUT(), FMINPUT, STDINPUTHANDLE);
  OPENSTDIO(OUTPUT(), FMOUTPUT, STDOUTPUTHANDLE);
  OPENSTDIO(ERROUTPUT(), FMOUTPUT, STDERRORHANDLE);
  // STDOUT shares OUTPUT's handle but has its own buffer, so text reaches the handle in the order
  // of flushing, not of writing.
  OPENSTDIO(STDOUT(), FMOUTPUT, STDOUTPUTHANDLE);
  OPENSTDIO(STDERR(), FMOUTPUT, STDERRORHANDLE);
}

void SETUP_ARGUMENTS() {
  SETUPPROCVARS();
  std::vector<std::string> args;
  char path[256] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, 256);
  // A path that does not fit returns 256, the buffer size; the last place belongs to the
  // terminator.
  args.emplace_back(path, n > 255 ? 255 : n);
  for (std::string& token : split_command_line(GetCommandLineA())) args.push_back(std::move(token));
  ARGC = static_cast<int32_t>(args.size());
  ARGV = new char*[args.size() + 1];
  for (size_t i = 0; i < args.size(); ++i) ARGV[i] = copy_string(args[i]);
  ARGV[args.size()] = nullptr;
}

void RELEASE_ARGUMENTS() {
  if (!ARGV) return;
  for (int32_t i = 0; i < ARGC; ++i) delete[] ARGV[i];
  delete[] ARGV;
  ARGV = nullptr;
  ARGC = 0;
}

void SYSTEM_init() {
  TEKSTAS.set_length(0);
  GETNUMBERSFORMATSETTINGS();
  LOADUNICODEAPI();
  STACKLENGTH() = CHECKINITIALSTKLEN(__stklen);
  STACKBOTTOM() = STACKTOP() - STACKLENGTH();
  INITHEAP();
  SYSINITFPU();
  SYSINITSTDIO();
  SETUP_ARGUMENTS();
  // A code left standing here would make mode_allows refuse every later text operation.
  INOUTRES() = 0;
  ERRNO() = 0;
  INITWIDESTRINGMANAGER();
  INITWIN32WIDESTRINGS();
}

}  // namespace paramlab
