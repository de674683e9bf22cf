// Selecting the wide system functions at start-up: the system's, the Unicode layer library's or the fallbacks.
#include "selection.h"

#include "bound_function.h"
#include "error_numbers.h"
#include "paramlab.h"
#include "unicode_fallbacks.h"

namespace paramlab {

#define WIDE_FUNCTION(library, name, variable, selection) decltype(&name) variable = nullptr;
#include "wide_functions.inc"

HMODULE UNICOWSLIB = nullptr;
const char16_t EMPTYCHAR = 0;

namespace {

// The selections of wide_functions.inc, and the steps each takes part in.
enum class Selection { fallback, system, fallback_only, optional };
// Looked up on the NT family and from the Unicode layer library.
constexpr bool looked_up(Selection s) { return s != Selection::fallback_only; }
// Looked up from kernel32 when there is no Unicode layer library.
constexpr bool looked_up_without_layer(Selection s) { return s == Selection::system || s == Selection::fallback_only; }
// Emptied by INITAPI.
constexpr bool emptied(Selection s) { return s != Selection::optional; }
// Tested by CHECKAPI.
constexpr bool required(Selection s) { return s == Selection::fallback || s == Selection::system; }

template <class F>
void bind(F& variable, HMODULE module, const char* name) {
  variable = bound_function<F>(module, name);
}

// The names in their look-up order, each from the library the NT family has it in; a Unicode
// layer library passes itself as both.
void bind_all(HMODULE kernel32, HMODULE user32) {
#define WIDE_FUNCTION(library, name, variable, selection) \
  if (looked_up(Selection::selection)) bind(variable, library, #name);
#include "wide_functions.inc"
}

void system_libraries(HMODULE& kernel32, HMODULE& user32) {
  user32 = GetModuleHandleA("user32.dll");
  kernel32 = GetModuleHandleA("kernel32.dll");
  if (!user32 || !kernel32) RUNERROR(run_error::no_wide_functions);
}

}  // namespace

void INITAPI() {
#define WIDE_FUNCTION(library, name, variable, selection) \
  if (emptied(Selection::selection)) variable = nullptr;
#include "wide_functions.inc"
}

bool WIN32PLATFORMISUNICODE() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;  // 148 bytes
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void CHECKAPI() {
  bool bound = true;
#define WIDE_FUNCTION(library, name, variable, selection) \
  if (required(Selection::selection)) bound = bound && variable;
#include "wide_functions.inc"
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
  // No Unicode layer: the conversions are kernel32's own, the rest the fallbacks, which replace
  // what the look-ups of the fallback_only lines found.
  system_libraries(kernel32, user32);
#define WIDE_FUNCTION(library, name, variable, selection) \
  if (looked_up_without_layer(Selection::selection)) bind(variable, library, #name);
#include "wide_functions.inc"
#define WIDE_FUNCTION(library, name, variable, selection) WIDE_WITH_FALLBACK_##selection(variable = FAKE_##variable;)
#include "wide_functions.inc"
  CHECKAPI();
}

}  // namespace paramlab
