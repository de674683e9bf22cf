// A child program for tests of the exit path, the checks and the report; its first argument picks the case.
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "error_numbers.h"
#include "paramlab.h"
#include "system/report.h"
#include "unicode/widestr.h"

using namespace paramlab;

namespace {

[[gnu::noinline]] void say(const char* text) {
  write_text_shortstr(0, get_output(), text);
  io_check();
  writeln_end(get_output());
  io_check();
}

// A procedure of the program: its stack check first, then depth more frames below it.
[[gnu::noinline]] void recurse(int depth, void (*at_bottom)()) {
  stack_check(64);
  volatile char frame[48];
  frame[0] = static_cast<char>(depth);
  if (depth > 0) recurse(depth - 1, at_bottom);
  else at_bottom();
  frame[1] = frame[0];
}

[[gnu::noinline]] void forever(int depth) {
  stack_check(256);
  volatile char frame[200];
  frame[0] = static_cast<char>(depth);
  if (depth >= 0) forever(depth + 1);
  frame[1] = frame[0];
}

// A procedure of the program whose range check fails: its call of range_error ends the function,
// so its return address is the first byte of whatever follows. The tests find both lines by their marks.
volatile int32_t too_large = 70000;
[[gnu::noinline]] void failing_procedure(int32_t value) {
  stack_check(32);
  if (value < -32768 || value > 32767) range_error();  // mark: the procedure's check
}

TPROCEDURE saved_exitproc;
void exit_c() { say("exit C"); }
void exit_a() {
  say("exit A");
  EXITPROC = exit_c;
}
void exit_b() {
  say("exit B");
  EXITPROC = saved_exitproc;
}

bool is(const char* name);

// The program's own modules; they speak only in the case that tests them (the system module,
// initialised first, has set up the arguments by then).
void init_x() {
  if (is("modules")) say("init X");
}
void final_x() {
  if (is("modules")) say("final X");
}
void init_y() {
  if (is("modules")) say("init Y");
}
void final_y() {
  if (is("modules")) say("final Y");
}

void failing_exitproc() {
  say("exit proc fails");
  range_error();
}
void second_stack_check() {
  stack_check(1u << 30);  // far more than the stack holds: only the latch lets it pass
  say("second stack check passed");
}

int backtrace_calls = 0;
int failing_call = 0;
ShortString failing_backtrace(void* addr) {
  if (++backtrace_calls == failing_call) HANDLEERROR(run_error::invalid_pointer);
  return SYSBACKTRACESTR(addr);
}

bool move_failed = false;
void failing_move(const char* source, WideString& dest, int32_t len) {
  WIN32ANSI2WIDEMOVE(source, dest, len);
  if (!move_failed) {
    move_failed = true;
    HANDLEERROR(run_error::invalid_pointer);
  }
}

bool is(const char* name) { return ARGC > 1 && std::strcmp(ARGV[1], name) == 0; }

// The result code of the last operation, taken (and cleared) so that the next one starts afresh.
std::string result_of(const char* what) {
  const uint16_t code = INOUTRES();
  INOUTRES() = 0;
  return std::string(what) + " " + std::to_string(code);
}

TEXTREC console_text;
FILEREC console_file;

// The console's names and the null device opened by name, each step's result code on a line of
// its own: on a terminal and without one the numbers are the same on every platform.
void console_files() {
  std::string line;
  ASSIGN(console_text, "CONOUT$");
  OPENTEXT(console_text, FMAPPEND);
  line = result_of("CONOUT$ append");
  CLOSE(console_text);
  INOUTRES() = 0;
  say(line.c_str());
  ASSIGN(console_text, "CONIN$");
  REWRITE(console_text);
  line = result_of("CONIN$ rewrite");
  write_text_char_array(0, console_text, "into the input", 13, true);
  writeln_end(console_text);
  CLOSE(console_text);
  line += ", " + result_of("written");
  say(line.c_str());
  ASSIGN(console_file, "CONIN$");
  RESET(console_file, 1);
  line = result_of("CONIN$ reset");
  FILESIZE(console_file);
  line += ", " + result_of("size");
  CLOSE(console_file);
  INOUTRES() = 0;
  say(line.c_str());
#ifdef _WIN32
  ASSIGN(console_file, "NUL");
#else
  ASSIGN(console_file, "/dev/null");
#endif
  RESET(console_file, 1);
  line = result_of("null device reset");
  SEEK(console_file, 5);
  line += ", " + result_of("at 5");
  SEEK(console_file, -1);
  line += ", " + result_of("at -1");
  CLOSE(console_file);
  INOUTRES() = 0;
  say(line.c_str());
}

}  // namespace

extern "C" void program_main() {
  // A run-time error before the standard files are open shows nothing and keeps its number.
  if (std::getenv("PARAMLAB_CHILD_EARLY")) RUNERROR(run_error::no_wide_functions);
  add_module(init_x, final_x);
  add_module(init_y, final_y);
  initialize_units();
  TEXTREC& out = get_output();
  if (is("write16")) {
    write_text_char_array(0, out, "Didesnis: ", 9, true);
    io_check();
    write_text_sint(4, out, 12);
    io_check();
    writeln_end(out);
    io_check();
    readln_end(get_input());
    io_check();
  } else if (is("widestring")) {
    // The run's first wide string: the system's string storage is loaded here.
    write_text_widestr(0, out, WideString(u"wide", 4));
    io_check();
    writeln_end(out);
    io_check();
  } else if (is("skipline")) {
    readln_end(get_input());
    io_check();
    readln_end(get_input());
    io_check();
    say("done");
  } else if (is("modules")) {
    say("body");
  } else if (is("fpu")) {
#if defined(__aarch64__)
    uint64_t fpcr = 0;
    asm volatile("mrs %0, fpcr" : "=r"(fpcr));
    ShortString line("fpcr ");
    line.append(HEXSTR(fpcr, 8));
#else
    uint16_t control = 0;
    uint32_t mxcsr = 0;
    asm volatile("fnstcw %0" : "=m"(control));
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    ShortString line("x87 ");
    line.append(HEXSTR(control & ~0x40u, 4));  // bit 6 is reserved and reads as 1
    line.append(" sse ", 5);
    line.append(HEXSTR(mxcsr & 0xFFC0, 4));  // the control bits, not the sticky flags
#endif
    write_text_shortstr(0, out, line);
    io_check();
    writeln_end(out);
    io_check();
  } else if (is("halt3")) {
    say("before halt");
    HALT(3);
  } else if (is("exitprocs")) {
    EXITPROC = exit_a;
    saved_exitproc = EXITPROC;
    EXITPROC = exit_b;
  } else if (is("noline")) {
    write_text_shortstr(0, out, "tail");
    io_check();
  } else if (is("range")) {
    say("line before");
    range_error();
  } else if (is("overflow")) {
    overflow_error();
  } else if (is("stack")) {
    EXITPROC = second_stack_check;
    forever(0);
  } else if (is("io1113") || is("io256")) {
    INOUTRES() = is("io1113") ? 1113 : 256;
    io_check();
  } else if (is("lookup")) {
    // A look-up during the run opens the line information; finalisation closes it before the report.
    say(BACKTRACESTRFUNC(reinterpret_cast<char*>(&program_main) + 1).TEXT[0] == ' ' ? "looked up" : "no line");
    range_error();
  } else if (is("procedure")) {
    failing_procedure(too_large);  // mark: the body's call
  } else if (is("chain20")) {
    recurse(18, range_error);  // 19 frames of recurse and the body's own
  } else if (is("nilbase")) {
    HANDLEERRORADDRFRAME(run_error::invalid_pointer, reinterpret_cast<void*>(&program_main), nullptr);
  } else if (is("notrising") || is("badchain")) {
    void* below[2] = {nullptr, nullptr};
    void* frame[2] = {is("notrising") ? static_cast<void*>(below) : reinterpret_cast<void*>(0x10),
                      reinterpret_cast<void*>(&program_main)};
    HANDLEERRORADDRFRAME(run_error::invalid_pointer, reinterpret_cast<void*>(&program_main), frame);
  } else if (is("dumperror")) {
    failing_call = 3;  // the error line's address is call 1; the dump's second frame line fails
    BACKTRACESTRFUNC = failing_backtrace;
    recurse(3, range_error);
  } else if (is("reporterror")) {
    failing_call = 1;  // the address line of the first report fails
    BACKTRACESTRFUNC = failing_backtrace;
    range_error();
  } else if (is("writeerror")) {
    WIDESTRINGMANAGER.ANSI2WIDEMOVEPROC = failing_move;
    say("never written");
  } else if (is("nested")) {
    EXITPROC = failing_exitproc;
    say("body ends");
  } else if (is("screen300")) {
    // A console buffer of 80 x 300 (on Linux the screen always has 300 rows), and more lines than
    // it holds: the first six scroll away and the cursor is on the last row.
#ifdef _WIN32
    if (!SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), COORD{80, 300})) say("no 80 x 300 buffer");
#endif
    for (int line = 0; line < 305; ++line) say(("line " + std::to_string(line)).c_str());
  } else if (is("consolefiles")) {
    console_files();
  } else {
    say("unknown case");
    HALT(99);
  }
  DO_EXIT();
}
