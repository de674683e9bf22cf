// Selecting the wide functions on Linux: the system's, a registered Unicode layer library's, or the fallbacks.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error_numbers.h"
#include "modules.h"
#include "unicode/selection.h"
#include "unicode/unicode_fallbacks.h"
#include "unicode/widestr.h"
#include "version.h"

using namespace paramlab;
using posix_layer::ModuleExport;

namespace {

// Turns a function pointer of any signature into a plain address, so that variables of different
// function types fit one table and compare with a single EXPECT_EQ.
template <class F>
void* raw(F f) {
  return reinterpret_cast<void*>(f);
}

// A function of the test's Unicode layer library: it hands on to the system's, at an address of its own.
template <auto F>
struct Stand;
// The specialisation takes the return and parameter types from the pointer itself, so call has
// exactly the signature and calling convention of F. Each F makes its own instantiation, which is
// what lets a test tell the library's function from the system's by address.
template <class R, class... A, R(WINAPI* F)(A...)>
struct Stand<F> {
  static R WINAPI call(A... a) { return F(a...); }
};
// Hands on to nothing, unlike the Stand functions: the tests compare its address and do not call
// it.
BOOL WINAPI read_console_output(HANDLE, PCHAR_INFO, COORD, COORD, PSMALL_RECT) { return FALSE; }

// One row for each bound variable, with what it must hold under each way of binding. The value
// member is a function rather than a stored pointer because every LOADUNICODEAPI may change the
// variable after the table is built.
struct Variable {
  const char* name;
  const char* library;  // on the NT family; null: not looked up there
  void* (*value)();
  void* fallback;  // without the Unicode layer library; null: the system's function or empty
  void* stand;     // the test library's function
  bool required;
};

// The looked-up name and the stand both come from NAME, so they cannot drift apart. The lambda
// captures nothing, which lets it convert to the plain function pointer in Variable.
#define VARIABLE(VAR, NAME, LIBRARY, FALLBACK, REQUIRED)                                  \
  {                                                                                       \
#NAME, LIBRARY, [] { return raw(VAR); }, FALLBACK, raw(Stand <&NAME>::call), REQUIRED \
  }

const std::vector<Variable>& variables() {
  static const std::vector<Variable> all = {
      VARIABLE(GETSTRINGTYPEEXW, GetStringTypeExW, "kernel32", raw(FAKE_GETSTRINGTYPEEXW), true),
      VARIABLE(CHARLOWERBUFFW, CharLowerBuffW, "user32", raw(FAKE_CHARLOWERBUFFW), true),
      VARIABLE(CHARUPPERBUFFW, CharUpperBuffW, "user32", raw(FAKE_CHARUPPERBUFFW), true),
      VARIABLE(CHARLOWERW, CharLowerW, "user32", raw(FAKE_CHARLOWERW), true),
      VARIABLE(CHARUPPERW, CharUpperW, "user32", raw(FAKE_CHARUPPERW), true),
      VARIABLE(MULTIBYTETOWIDECHAR, MultiByteToWideChar, "kernel32", nullptr, true),
      VARIABLE(WIDECHARTOMULTIBYTE, WideCharToMultiByte, "kernel32", nullptr, true),
      VARIABLE(GETSTARTUPINFOW, GetStartupInfoW, "kernel32", raw(FAKE_GETSTARTUPINFOW), true),
      VARIABLE(GETCOMMANDLINEW, GetCommandLineW, nullptr, raw(FAKE_GETCOMMANDLINEW), false),
      VARIABLE(GETMODULEFILENAMEW, GetModuleFileNameW, "kernel32", raw(FAKE_GETMODULEFILENAMEW), true),
      VARIABLE(GETMODULEHANDLEW, GetModuleHandleW, "kernel32", raw(FAKE_GETMODULEHANDLEW), true),
      VARIABLE(DELETEFILEW, DeleteFileW, "kernel32", raw(FAKE_DELETEFILEW), true),
      VARIABLE(MOVEFILEW, MoveFileW, "kernel32", raw(FAKE_MOVEFILEW), true),
      VARIABLE(CREATEDIRECTORYW, CreateDirectoryW, "kernel32", raw(FAKE_CREATEDIRECTORYW), true),
      VARIABLE(REMOVEDIRECTORYW, RemoveDirectoryW, "kernel32", raw(FAKE_REMOVEDIRECTORYW), true),
      VARIABLE(SETCURRENTDIRECTORYW, SetCurrentDirectoryW, "kernel32", raw(FAKE_SETCURRENTDIRECTORYW), true),
      VARIABLE(GETCURRENTDIRECTORYW, GetCurrentDirectoryW, "kernel32", raw(FAKE_GETCURRENTDIRECTORYW), true),
      VARIABLE(GETFILEATTRIBUTESW, GetFileAttributesW, "kernel32", raw(FAKE_GETFILEATTRIBUTESW), true),
      VARIABLE(SETFILEATTRIBUTESW, SetFileAttributesW, "kernel32", raw(FAKE_SETFILEATTRIBUTESW), true),
      VARIABLE(CREATEFILEW, CreateFileW, "kernel32", raw(FAKE_CREATEFILEW), true),
      VARIABLE(WRITECONSOLEW, WriteConsoleW, "kernel32", raw(FAKE_WRITECONSOLEW), true),
      VARIABLE(READCONSOLEW, ReadConsoleW, "kernel32", raw(FAKE_READCONSOLEW), true),
      {"ReadConsoleOutputW", "kernel32", [] { return raw(READCONSOLEOUTPUTW); }, nullptr, raw(read_console_output),
       false},
  };
  return all;
}

#undef VARIABLE

// The exports of a test Unicode layer library: every name, less the one named.
std::vector<ModuleExport>& library_exports(const std::string& lacking) {
  // Static, so the pointer that offer_library hands to register_module still points at live
  // storage after the return. The next call refills the same vector, so only one set of exports
  // exists at a time.
  static std::vector<ModuleExport> exports;
  exports.clear();
  for (const Variable& v : variables())
    if (lacking != v.name) exports.push_back({v.name, reinterpret_cast<FARPROC>(v.stand)});
  return exports;
}

int releases = 0;
void count_release() { ++releases; }

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    LOADUNICODEAPI();
    INITWIDESTRINGMANAGER();
    INITWIN32WIDESTRINGS();
  }
  // The order matters: the module is forgotten and the NT family restored before the variables are
  // bound again. Binding first would select under the test's settings and leave its functions in
  // place for the next test.
  void TearDown() override {
    posix_layer::forget_module("unicows.dll");
    posix_layer::present_platform_family(VER_PLATFORM_WIN32_NT);
    LOADUNICODEAPI();
    INITWIDESTRINGMANAGER();
    INITWIN32WIDESTRINGS();
  }

  // Call this before LOADUNICODEAPI, which looks for the library while it binds. The name
  // registered here must be the one TearDown forgets.
  static HMODULE offer_library(const std::string& lacking) {
    std::vector<ModuleExport>& exports = library_exports(lacking);
    return posix_layer::register_module("unicows.dll", exports.data(), exports.size(), count_release);
  }
};

TEST_F(Selection, TheNtFamilyBindsEveryVariableFromTheSystem) {
  // Cleared so that a pointer left by an earlier binding cannot pass for the result of this one.
  READCONSOLEOUTPUTW = nullptr;
  LOADUNICODEAPI();
  EXPECT_EQ(UNICOWSLIB, nullptr);
  for (const Variable& v : variables()) {
    SCOPED_TRACE(v.name);
    void* expected = v.library ? raw(GetProcAddress(GetModuleHandleA(v.library), v.name)) : nullptr;
    EXPECT_EQ(v.value(), expected);
    if (v.required) {
      EXPECT_NE(v.value(), nullptr);
    }
  }
  EXPECT_EQ(GETCOMMANDLINEW, nullptr);
}

TEST_F(Selection, ACompleteUnicodeLayerLibraryGivesEveryVariableAndIsReleasedOnce) {
  posix_layer::present_platform_family(VER_PLATFORM_WIN32_WINDOWS);
  HMODULE library = offer_library("");
  LOADUNICODEAPI();
  EXPECT_EQ(UNICOWSLIB, library);
  // A count of one means the single FreeLibrary below drops the last load, and so must run
  // count_release.
  EXPECT_EQ(posix_layer::module_load_count(library), 1);
  for (const Variable& v : variables()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(v.value(), v.library ? v.stand : nullptr) << "GetCommandLineW is never looked up there";
  }
  // Zeroed just before the release, so that only this FreeLibrary is counted.
  releases = 0;
  EXPECT_TRUE(FreeLibrary(UNICOWSLIB));
  EXPECT_EQ(releases, 1);
}

TEST_F(Selection, ALibraryLackingOnlyReadConsoleOutputWStillRuns) {
  posix_layer::present_platform_family(VER_PLATFORM_WIN32_WINDOWS);
  offer_library("ReadConsoleOutputW");
  LOADUNICODEAPI();
  EXPECT_EQ(READCONSOLEOUTPUTW, nullptr);
  EXPECT_EQ(raw(CREATEFILEW), raw(Stand<&CreateFileW>::call));
}

TEST_F(Selection, ALibraryLackingARequiredNameEndsTheProgramWith255) {
  for (const Variable& v : variables()) {
    if (!v.required) continue;
    SCOPED_TRACE(v.name);
    // The block runs in a child process, so the family and library it sets never reach this one
    // and the loop can go on to the next name. ExitProcess(0) is reached only if the load returns,
    // and its code 0 then fails the expectation.
    EXPECT_EXIT(
        {
          posix_layer::present_platform_family(VER_PLATFORM_WIN32_WINDOWS);
          offer_library(v.name);
          LOADUNICODEAPI();
          ExitProcess(0);
        },
        ::testing::ExitedWithCode(run_error::no_wide_functions), "");
  }
}

TEST_F(Selection, WithoutTheLibraryTheFallbacksStandInAndTheConversionsStayTheSystems) {
  posix_layer::present_platform_family(VER_PLATFORM_WIN32_WINDOWS);
  READCONSOLEOUTPUTW = nullptr;
  LOADUNICODEAPI();
  EXPECT_EQ(UNICOWSLIB, nullptr);
  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  for (const Variable& v : variables()) {
    SCOPED_TRACE(v.name);
    // Three cases: a row with a fallback expects it, GetCommandLineW included; the two conversions
    // have none but are required, so they expect kernel32's function; ReadConsoleOutputW has
    // neither and expects null.
    void* expected = v.fallback ? v.fallback : v.required ? raw(GetProcAddress(kernel32, v.name)) : nullptr;
    EXPECT_EQ(v.value(), expected);
  }
}

// The console fallbacks on a pseudo-terminal without echo: the 8-bit functions do the transfer.
struct Terminal {
  Terminal() {
    int side;
    char name[256];
    if (openpty(&master, &side, name, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty failed";
      return;
    }
    termios mode;
    tcgetattr(side, &mode);
    // With echo on, the keys written to the master would come back as output and be read ahead of
    // the text the test writes later.
    mode.c_lflag &= ~ECHO;
    // With ONLCR on, the terminal would turn each line feed into CR LF, and a written CR LF would
    // arrive as CR CR LF.
    mode.c_oflag &= ~ONLCR;
    tcsetattr(side, TCSANOW, &mode);
    console = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Closed only after the console handle is open, so the terminal side is never left without an
    // open descriptor.
    close(side);
  }
  ~Terminal() {
    CloseHandle(console);
    close(master);
  }
  int master = -1;
  HANDLE console = INVALID_HANDLE_VALUE;
};

TEST_F(Selection, ConsoleFallbacksCountInWideCharactersAndKeepWhatDoesNotFit) {
  Terminal terminal;
  ASSERT_NE(terminal.console, INVALID_HANDLE_VALUE);
  const std::string keys = "\xC4\x85\xE2\x82\xAC\xF0\x9F\x98\x80\n";  // ą € 😀 Enter
  ASSERT_EQ(write(terminal.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  std::u16string reads;
  // Six reads with room for one unit each: ą and € take one apiece, the emoji two (D83D, then
  // DE00), and Enter's single line feed arrives as CR and LF. What does not fit must therefore be
  // kept from one call to the next.
  for (int i = 0; i < 6; ++i) {
    char16_t unit[2] = {u'#', u'#'};
    DWORD got = 99;
    ASSERT_TRUE(FAKE_READCONSOLEW(terminal.console, unit, 1, &got, nullptr));
    ASSERT_EQ(got, 1u);
    // The second cell lies beyond the length passed, so a changed mark would show a write past the
    // buffer.
    EXPECT_EQ(unit[1], u'#');
    reads += unit[0];
  }
  EXPECT_EQ(reads, u"ą€\U0001F600\r\n");

  const std::u16string text = u"Σ ą\r\n";
  DWORD written = 0;
  ASSERT_TRUE(FAKE_WRITECONSOLEW(terminal.console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  // The count is in UTF-16 units, not bytes: 5 here, while the terminal receives 2 + 1 + 2 + 2 = 7
  // bytes.
  EXPECT_EQ(written, text.size());
  std::string bytes(64, '\0');
  ssize_t got = read(terminal.master, bytes.data(), bytes.size());
  ASSERT_GT(got, 0);
  bytes.resize(static_cast<size_t>(got));
  EXPECT_EQ(bytes, "\xCE\xA3 \xC4\x85\r\n");
}

}  // namespace
