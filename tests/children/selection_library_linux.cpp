// The Unicode layer library of the selection child on Linux: registered before start-up when the test asks for one.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modules.h"
#include "posix_winapi.h"

namespace {

// Each export stands apart from the layer's own function, so that the child can tell them apart.
template <auto F>
struct Stand;
// Takes the return and argument types out of F's own type, so one template serves every signature:
// for DeleteFileW, R is BOOL and A is the single path pointer.
template <class R, class... A, R(WINAPI* F)(A...)>
struct Stand<F> {
  // Passes the call on unchanged, but has an address other than F's, which is what the child
  // compares.
  static R WINAPI call(A... a) { return F(a...); }
};
// Written by hand instead of through Stand: it ignores its arguments and reports failure.
BOOL WINAPI read_console_output(HANDLE, PCHAR_INFO, COORD, COORD, PSMALL_RECT) { return FALSE; }

// The address only travels as a FARPROC; a caller has to cast it back to the real signature before
// calling.
template <class Function>
FARPROC address(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

template <auto F>
FARPROC stand() {
  return address(Stand<F>::call);
}

// Handed to register_module as its callback. It writes straight to descriptor 2, without the
// terminating zero, and has nothing to do when that fails.
void released() {
  static const char line[] = "unicows released\n";
  if (write(2, line, sizeof line - 1) < 0) return;
}

// PARAMLAB_TEST_UNICOWS=every, or lacking:NAME for a library without that name.
const bool registered = [] {
  // Runs while the namespace's constants are initialised, hence ahead of main.
  const char* wanted = std::getenv("PARAMLAB_TEST_UNICOWS");
  if (!wanted) return false;
  // Static, so the array behind exports.data() outlives this lambda.
  static std::vector<posix_layer::ModuleExport> exports = {
      {"GetStringTypeExW", stand<&GetStringTypeExW>()},
      {"CharLowerBuffW", stand<&CharLowerBuffW>()},
      {"CharUpperBuffW", stand<&CharUpperBuffW>()},
      {"CharLowerW", stand<&CharLowerW>()},
      {"CharUpperW", stand<&CharUpperW>()},
      {"MultiByteToWideChar", stand<&MultiByteToWideChar>()},
      {"WideCharToMultiByte", stand<&WideCharToMultiByte>()},
      {"GetStartupInfoW", stand<&GetStartupInfoW>()},
      {"GetCommandLineW", stand<&GetCommandLineW>()},
      {"GetModuleFileNameW", stand<&GetModuleFileNameW>()},
      {"GetModuleHandleW", stand<&GetModuleHandleW>()},
      {"DeleteFileW", stand<&DeleteFileW>()},
      {"MoveFileW", stand<&MoveFileW>()},
      {"CreateDirectoryW", stand<&CreateDirectoryW>()},
      {"RemoveDirectoryW", stand<&RemoveDirectoryW>()},
      {"SetCurrentDirectoryW", stand<&SetCurrentDirectoryW>()},
      {"GetCurrentDirectoryW", stand<&GetCurrentDirectoryW>()},
      {"GetFileAttributesW", stand<&GetFileAttributesW>()},
      {"SetFileAttributesW", stand<&SetFileAttributesW>()},
      {"CreateFileW", stand<&CreateFileW>()},
      {"WriteConsoleW", stand<&WriteConsoleW>()},
      {"ReadConsoleW", stand<&ReadConsoleW>()},
      {"ReadConsoleOutputW", address(read_console_output)},
  };
  // The prefix is 8 characters long, so "lacking:DeleteFileW" leaves "DeleteFileW" to look for,
  // and 22 of the 23 exports remain. An unknown name removes nothing.
  if (std::strncmp(wanted, "lacking:", 8) == 0)
    for (auto it = exports.begin(); it != exports.end(); ++it)
      if (std::strcmp(it->name, wanted + 8) == 0) {
        // Erasing invalidates the iterator, so the loop has to end here.
        exports.erase(it);
        break;
      }
  posix_layer::register_module("unicows.dll", exports.data(), exports.size(), released);
  return true;
}();

}  // namespace
