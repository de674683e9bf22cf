// A child program that tells where each wide-function variable came from: the system, the Unicode layer library, the
// fallbacks.
#include <cstring>
#include <string>

#include "osapi.h"
#include "paramlab.h"
#include "unicode/selection.h"
#include "unicode/unicode_fallbacks.h"

using namespace paramlab;

namespace {

// Writes text as one line on the program's own standard output, with an I/O check after each of
// the two writes, so a failed one is noticed before the next starts.
void say(const std::string& text) {
  write_text_shortstr(0, get_output(), text.c_str());
  io_check();
  writeln_end(get_output());
  io_check();
}

// Brings function pointers of different signatures, and GetProcAddress's result, to one type, so
// that one table can hold them and == can compare them by address.
template <class F>
const void* raw(F f) {
  return reinterpret_cast<const void*>(f);
}

struct Variable {
  const char* name;
  const char* library;  // where the NT family has it
  const void* value;
  // Null where the table names no fallback to compare with; origin then never answers "fallback"
  // for that variable.
  const void* fallback;
};

// "library", "system", "fallback", "empty" or "elsewhere".
std::string origin(const Variable& v) {
  // Must come first: GetProcAddress gives null for a name a module lacks, and an empty variable
  // would compare equal to that and pass for "library".
  if (!v.value) return "empty";
  // Tells the library's function from the system's by address alone, so a library whose export is
  // the system's own address would be reported as "library" too.
  if (UNICOWSLIB && v.value == raw(GetProcAddress(UNICOWSLIB, v.name))) return "library";
  // GetModuleHandleA only finds a module already in the process; it loads nothing.
  if (v.value == raw(GetProcAddress(GetModuleHandleA(v.library), v.name))) return "system";
  if (v.fallback && v.value == v.fallback) return "fallback";
  return "elsewhere";
}

}  // namespace

extern "C" void program_main() {
  initialize_units();
  // The table copies the variables' values as they are now, so it is built after initialize_units
  // and would not follow a later change.
  const Variable variables[] = {
      {"GetStringTypeExW", "kernel32.dll", raw(GETSTRINGTYPEEXW), raw(FAKE_GETSTRINGTYPEEXW)},
      {"CharLowerBuffW", "user32.dll", raw(CHARLOWERBUFFW), raw(FAKE_CHARLOWERBUFFW)},
      {"CharUpperBuffW", "user32.dll", raw(CHARUPPERBUFFW), raw(FAKE_CHARUPPERBUFFW)},
      {"CharLowerW", "user32.dll", raw(CHARLOWERW), raw(FAKE_CHARLOWERW)},
      {"CharUpperW", "user32.dll", raw(CHARUPPERW), raw(FAKE_CHARUPPERW)},
      {"MultiByteToWideChar", "kernel32.dll", raw(MULTIBYTETOWIDECHAR), nullptr},
      {"WideCharToMultiByte", "kernel32.dll", raw(WIDECHARTOMULTIBYTE), nullptr},
      {"GetStartupInfoW", "kernel32.dll", raw(GETSTARTUPINFOW), raw(FAKE_GETSTARTUPINFOW)},
      {"GetCommandLineW", "kernel32.dll", raw(GETCOMMANDLINEW), raw(FAKE_GETCOMMANDLINEW)},
      {"GetModuleFileNameW", "kernel32.dll", raw(GETMODULEFILENAMEW), raw(FAKE_GETMODULEFILENAMEW)},
      {"GetModuleHandleW", "kernel32.dll", raw(GETMODULEHANDLEW), raw(FAKE_GETMODULEHANDLEW)},
      {"DeleteFileW", "kernel32.dll", raw(DELETEFILEW), raw(FAKE_DELETEFILEW)},
      {"MoveFileW", "kernel32.dll", raw(MOVEFILEW), raw(FAKE_MOVEFILEW)},
      {"CreateDirectoryW", "kernel32.dll", raw(CREATEDIRECTORYW), raw(FAKE_CREATEDIRECTORYW)},
      {"RemoveDirectoryW", "kernel32.dll", raw(REMOVEDIRECTORYW), raw(FAKE_REMOVEDIRECTORYW)},
      {"SetCurrentDirectoryW", "kernel32.dll", raw(SETCURRENTDIRECTORYW), raw(FAKE_SETCURRENTDIRECTORYW)},
      {"GetCurrentDirectoryW", "kernel32.dll", raw(GETCURRENTDIRECTORYW), raw(FAKE_GETCURRENTDIRECTORYW)},
      {"GetFileAttributesW", "kernel32.dll", raw(GETFILEATTRIBUTESW), raw(FAKE_GETFILEATTRIBUTESW)},
      {"SetFileAttributesW", "kernel32.dll", raw(SETFILEATTRIBUTESW), raw(FAKE_SETFILEATTRIBUTESW)},
      {"CreateFileW", "kernel32.dll", raw(CREATEFILEW), raw(FAKE_CREATEFILEW)},
      {"WriteConsoleW", "kernel32.dll", raw(WRITECONSOLEW), raw(FAKE_WRITECONSOLEW)},
      {"ReadConsoleW", "kernel32.dll", raw(READCONSOLEW), raw(FAKE_READCONSOLEW)},
      {"ReadConsoleOutputW", "kernel32.dll", raw(READCONSOLEOUTPUTW), nullptr},
  };
  // One line for each variable, the name and then its origin, such as "DeleteFileW fallback".
  for (const Variable& v : variables) say(std::string(v.name) + " " + origin(v));
  say(UNICOWSLIB ? "library loaded" : "no library");
  DO_EXIT();
}
