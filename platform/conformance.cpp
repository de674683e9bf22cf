// Compiled in both builds: every function of osapi_functions.inc, held by a pointer of the type its line gives.
// Against <windows.h> this proves those types are the system's; on Linux the layer is declared from the same lines.
#include "osapi.h"

namespace {

// One member a function, named after it and set to it: the compiler refuses the assignment when the
// function's type is not the one its line in the table gives.
struct Conformance {
#define OSAPI_FUNCTION(module, injection, result, name, parameters) result(WINAPI* name) parameters = ::name;
#include "osapi_functions.inc"
};

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2 && sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(STARTUPINFOA) == sizeof(STARTUPINFOW));
static_assert(sizeof(COORD) == 4 && sizeof(SMALL_RECT) == 8 && sizeof(CHAR_INFO) == 4 &&
              sizeof(CONSOLE_SCREEN_BUFFER_INFO) == 22 && sizeof(THREADENTRY32) == 28);

}  // namespace

// Never called: it makes the compiler check every assignment above.
int paramlab_platform_conformance();
int paramlab_platform_conformance() {
  Conformance table;
  return static_cast<int>(sizeof table);
}
