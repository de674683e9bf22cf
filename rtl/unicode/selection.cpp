// Selecting the wide system functions at start-up: the system's, the Unicode layer library's or the fallbacks.
#include "unicode.h"

#include "error_numbers.h"
#include "paramlab.h"

namespace paramlab {

decltype(&GetStringTypeExW) GETSTRINGTYPEEXW = nullptr;
decltype(&CharLowerBuffW) CHARLOWERBUFFW = nullptr;
decltype(&CharUpperBuffW) CHARUPPERBUFFW = nullptr;
decltype(&CharLowerW) CHARLOWERW = nullptr;
decltype(&CharUpperW) CHARUPPERW = nullptr;
decltype(&MultiByteToWideChar) MULTIBYTETOWIDECHAR = nullptr;
decltype(&WideCharToMultiByte) WIDECHARTOMULTIBYTE = nullptr;
decltype(&GetStartupInfoW) GETSTARTUPINFOW = nullptr;
decltype(&GetCommandLineW) GETCOMMANDLINEW = nullptr;
decltype(&GetModuleFileNameW) GETMODULEFILENAMEW = nullptr;
decltype(&GetModuleHandleW) GETMODULEHANDLEW = nullptr;
decltype(&DeleteFileW) DELETEFILEW = nullptr;
decltype(&MoveFileW) MOVEFILEW = nullptr;
decltype(&CreateDirectoryW) CREATEDIRECTORYW = nullptr;
decltype(&RemoveDirectoryW) REMOVEDIRECTORYW = nullptr;
decltype(&SetCurrentDirectoryW) SETCURRENTDIRECTORYW = nullptr;
decltype(&GetCurrentDirectoryW) GETCURRENTDIRECTORYW = nullptr;
decltype(&GetFileAttributesW) GETFILEATTRIBUTESW = nullptr;
decltype(&SetFileAttributesW) SETFILEATTRIBUTESW = nullptr;
decltype(&CreateFileW) CREATEFILEW = nullptr;
decltype(&WriteConsoleW) WRITECONSOLEW = nullptr;
decltype(&ReadConsoleW) READCONSOLEW = nullptr;
TREADCONSOLEOUTPUTW READCONSOLEOUTPUTW = nullptr;

HMODULE UNICOWSLIB = nullptr;
const char16_t EMPTYCHAR = 0;

namespace {

template <class F>
void bind(F& variable, HMODULE module, const char* name) {
  variable = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The names in their look-up order, each from the library the NT family has it in; a Unicode
// layer library passes itself as both.
void bind_all(HMODULE kernel32, HMODULE user32) {
  bind(MULTIBYTETOWIDECHAR, kernel32, "MultiByteToWideChar");
  bind(WIDECHARTOMULTIBYTE, kernel32, "WideCharToMultiByte");
  bind(GETSTRINGTYPEEXW, kernel32, "GetStringTypeExW");
  bind(CHARLOWERBUFFW, user32, "CharLowerBuffW");
  bind(CHARUPPERBUFFW, user32, "CharUpperBuffW");
  bind(CHARLOWERW, user32, "CharLowerW");
  bind(CHARUPPERW, user32, "CharUpperW");
  bind(GETSTARTUPINFOW, kernel32, "GetStartupInfoW");
  bind(GETMODULEFILENAMEW, kernel32, "GetModuleFileNameW");
  bind(GETMODULEHANDLEW, kernel32, "GetModuleHandleW");
  bind(GETFILEATTRIBUTESW, kernel32, "GetFileAttributesW");
  bind(DELETEFILEW, kernel32, "DeleteFileW");
  bind(MOVEFILEW, kernel32, "MoveFileW");
  bind(CREATEDIRECTORYW, kernel32, "CreateDirectoryW");
  bind(REMOVEDIRECTORYW, kernel32, "RemoveDirectoryW");
  bind(SETCURRENTDIRECTORYW, kernel32, "SetCurrentDirectoryW");
  bind(GETCURRENTDIRECTORYW, kernel32, "GetCurrentDirectoryW");
  bind(SETFILEATTRIBUTESW, kernel32, "SetFileAttributesW");
  bind(CREATEFILEW, kernel32, "CreateFileW");
  bind(WRITECONSOLEW, kernel32, "WriteConsoleW");
  bind(READCONSOLEW, kernel32, "ReadConsoleW");
  bind(READCONSOLEOUTPUTW, kernel32, "ReadConsoleOutputW");
}

void system_libraries(HMODULE& kernel32, HMODULE& user32) {
  user32 = GetModuleHandleA("user32.dll");
  kernel32 = GetModuleHandleA("kernel32.dll");
  if (!user32 || !kernel32) RUNERROR(run_error::no_wide_functions);
}

}  // namespace

void INITAPI() {
  GETSTRINGTYPEEXW = nullptr;
  CHARLOWERBUFFW = nullptr;
  CHARUPPERBUFFW = nullptr;
  CHARLOWERW = nullptr;
  CHARUPPERW = nullptr;
  MULTIBYTETOWIDECHAR = nullptr;
  WIDECHARTOMULTIBYTE = nullptr;
  GETSTARTUPINFOW = nullptr;
  GETCOMMANDLINEW = nullptr;
  GETMODULEFILENAMEW = nullptr;
  GETMODULEHANDLEW = nullptr;
  DELETEFILEW = nullptr;
  MOVEFILEW = nullptr;
  CREATEDIRECTORYW = nullptr;
  REMOVEDIRECTORYW = nullptr;
  SETCURRENTDIRECTORYW = nullptr;
  GETCURRENTDIRECTORYW = nullptr;
  GETFILEATTRIBUTESW = nullptr;
  SETFILEATTRIBUTESW = nullptr;
  CREATEFILEW = nullptr;
  WRITECONSOLEW = nullptr;
  READCONSOLEW = nullptr;
}

bool WIN32PLATFORMISUNICODE() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;  // 148 bytes
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void CHECKAPI() {
  const bool bound = GETSTRINGTYPEEXW && CHARLOWERBUFFW && CHARUPPERBUFFW && CHARLOWERW && CHARUPPERW &&
                     MULTIBYTETOWIDECHAR && WIDECHARTOMULTIBYTE && GETSTARTUPINFOW && GETMODULEFILENAMEW &&
                     GETMODULEHANDLEW && DELETEFILEW && MOVEFILEW && CREATEDIRECTORYW && REMOVEDIRECTORYW &&
                     SETCURRENTDIRECTORYW && GETCURRENTDIRECTORYW && GETFILEATTRIBUTESW && SETFILEATTRIBUTESW &&
                     CREATEFILEW && WRITECONSOLEW && READCONSOLEW;
  if (!bound) RUNERROR(run_error::no_wide_functions);
}

void LOADUNICODEAPI() {
  UNICOWSLIB = nullptr;
  INITAPI();
  HMODULE kernel32, user32;
  if (WIN32PLATFORMISUNICODE()) {
    system_libraries(kernel32, user32);
    bind_all(kernel32, user32);
    CHECKAPI();
    return;
  }
  UNICOWSLIB = LoadLibraryA("unicows.dll");
  if (UNICOWSLIB) {
    bind_all(UNICOWSLIB, UNICOWSLIB);
    CHECKAPI();
    return;
  }
  // No Unicode layer: the conversions are kernel32's own, the rest the fallbacks.
  system_libraries(kernel32, user32);
  bind(MULTIBYTETOWIDECHAR, kernel32, "MultiByteToWideChar");
  bind(WIDECHARTOMULTIBYTE, kernel32, "WideCharToMultiByte");
  bind(GETCOMMANDLINEW, kernel32, "GetCommandLineW");
  GETSTRINGTYPEEXW = FAKE_GETSTRINGTYPEEXW;
  CHARLOWERBUFFW = FAKE_CHARLOWERBUFFW;
  CHARUPPERBUFFW = FAKE_CHARUPPERBUFFW;
  CHARLOWERW = FAKE_CHARLOWERW;
  CHARUPPERW = FAKE_CHARUPPERW;
  GETSTARTUPINFOW = FAKE_GETSTARTUPINFOW;
  GETCOMMANDLINEW = FAKE_GETCOMMANDLINEW;
  GETMODULEFILENAMEW = FAKE_GETMODULEFILENAMEW;
  GETMODULEHANDLEW = FAKE_GETMODULEHANDLEW;
  DELETEFILEW = FAKE_DELETEFILEW;
  MOVEFILEW = FAKE_MOVEFILEW;
  CREATEDIRECTORYW = FAKE_CREATEDIRECTORYW;
  REMOVEDIRECTORYW = FAKE_REMOVEDIRECTORYW;
  SETCURRENTDIRECTORYW = FAKE_SETCURRENTDIRECTORYW;
  GETCURRENTDIRECTORYW = FAKE_GETCURRENTDIRECTORYW;
  GETFILEATTRIBUTESW = FAKE_GETFILEATTRIBUTESW;
  SETFILEATTRIBUTESW = FAKE_SETFILEATTRIBUTESW;
  CREATEFILEW = FAKE_CREATEFILEW;
  WRITECONSOLEW = FAKE_WRITECONSOLEW;
  READCONSOLEW = FAKE_READCONSOLEW;
  CHECKAPI();
}

}  // namespace paramlab
