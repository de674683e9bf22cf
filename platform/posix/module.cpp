// Modules: the system libraries as fixed pseudo handles, modules tests register, and look-ups by name.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "handles.h"
#include "modules.h"
#include "posix_error.h"
#include "utf8.h"

using namespace posix_layer;

namespace {

enum class Module { executable, kernel32, user32, oleaut32 };

// Where the libraries would be loaded; any distinct non-zero values serve.
struct Library {
  const char* name;
  Module module;
  uintptr_t handle;
};
constexpr Library libraries[] = {
    {"kernel32", Module::kernel32, 0x7B800000},
    {"user32", Module::user32, 0x7E000000},
    {"oleaut32", Module::oleaut32, 0x77000000},
};

template <class Function>
FARPROC address(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct Export {
  const char* name;
  Module module;
  FARPROC address;
};

// Every function of the layer, under its Windows name and the library Windows has it in.
const Export exports[] = {
#define OSAPI_FUNCTION(module, injection, result, name, parameters) {#name, Module::module, address(name)},
#include "osapi_functions.inc"
};

HMODULE module_handle(uintptr_t value) { return reinterpret_cast<HMODULE>(value); }

// Whether name means base: in any case, with or without ".dll".
bool names(const char* name, const char* base) {
  std::string_view given(name);
  if (given.size() > 4 && strncasecmp(given.data() + given.size() - 4, ".dll", 4) == 0) given.remove_suffix(4);
  std::string_view wanted(base);
  if (wanted.size() > 4 && strncasecmp(wanted.data() + wanted.size() - 4, ".dll", 4) == 0) wanted.remove_suffix(4);
  return given.size() == wanted.size() && strncasecmp(given.data(), wanted.data(), given.size()) == 0;
}

const Library* library_named(const char* name) {
  for (const Library& library : libraries)
    if (names(name, library.name)) return &library;
  return nullptr;
}

// The module a handle of this layer stands for, or false.
bool module_of(HMODULE handle, Module& module) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  if (value == executable_module) {
    module = Module::executable;
    return true;
  }
  for (const Library& library : libraries)
    if (value == library.handle) {
      module = library.module;
      return true;
    }
  return false;
}

// The modules tests register, each with its handle and how often it is loaded.
struct Registered {
  const char* name;
  const ModuleExport* exports;
  size_t count;
  uintptr_t handle;
  int loads;
  void (*released)();
};
constexpr uintptr_t first_registered_handle = 0x10000000;
constexpr uintptr_t registered_handle_step = 0x10000;

std::mutex registered_lock;
std::vector<Registered>& registered() {
  static std::vector<Registered> modules;
  return modules;
}

Registered* registered_named(const char* name) {
  for (Registered& module : registered())
    if (*module.name && names(name, module.name)) return &module;
  return nullptr;
}

Registered* registered_by_handle(HMODULE handle) {
  for (Registered& module : registered())
    if (reinterpret_cast<uintptr_t>(handle) == module.handle) return &module;
  return nullptr;
}

}  // namespace

namespace posix_layer {

HMODULE register_module(const char* name, const ModuleExport* exports, size_t count, void (*released)()) {
  std::lock_guard<std::mutex> hold(registered_lock);
  if (Registered* known = registered_named(name)) {
    known->exports = exports;
    known->count = count;
    known->released = released;
    return module_handle(known->handle);
  }
  uintptr_t handle = first_registered_handle + registered().size() * registered_handle_step;
  registered().push_back({name, exports, count, handle, 0, released});
  return module_handle(handle);
}

void forget_module(const char* name) {
  std::lock_guard<std::mutex> hold(registered_lock);
  if (Registered* known = registered_named(name)) {
    // The handle stays taken, so that a handle kept from before names nothing.
    known->name = "";
    known->exports = nullptr;
    known->count = 0;
    known->loads = 0;
    known->released = nullptr;
  }
}

int module_load_count(HMODULE module) {
  std::lock_guard<std::mutex> hold(registered_lock);
  Registered* known = registered_by_handle(module);
  return known ? known->loads : 0;
}

}  // namespace posix_layer

// Emulates GetModuleHandleA: null names the executable, "kernel32", "user32" and "oleaut32" (any
// case, ".dll" optional) their fixed handles, a registered module its handle while it is loaded;
// other names fail with 126. Leaves out paths.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return module_handle(executable_module);
  if (const Library* library = library_named(lpModuleName)) return module_handle(library->handle);
  {
    std::lock_guard<std::mutex> hold(registered_lock);
    Registered* known = registered_named(lpModuleName);
    if (known && known->loads > 0) return module_handle(known->handle);
  }
  fail_with(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Emulates GetModuleHandleW as GetModuleHandleA on the UTF-8 form of the name; a name with a lone
// surrogate, which no module has, is not found (126). Leaves out what GetModuleHandleA leaves out.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) return GetModuleHandleA(nullptr);
  std::string name;
  if (utf16_to_utf8(lpModuleName, name)) {
    fail_with(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return GetModuleHandleA(name.c_str());
}

// Emulates LoadLibraryA for the system libraries, which are always loaded, and the registered
// modules, which count their loads; others fail with 126. Leaves out loading anything from a file.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    fail_with(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (const Library* library = library_named(lpLibFileName)) return module_handle(library->handle);
  std::lock_guard<std::mutex> hold(registered_lock);
  if (Registered* known = registered_named(lpLibFileName)) {
    ++known->loads;
    return module_handle(known->handle);
  }
  fail_with(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Emulates GetProcAddress by name in the layer's table, restricted to the handle's library, or in
// a loaded registered module's exports; a name it lacks fails with 127, a handle of no loaded
// module with 126. Leaves out ordinals (127).
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  bool by_name = reinterpret_cast<uintptr_t>(lpProcName) > 0xFFFF;
  Module module;
  if (module_of(hModule, module)) {
    if (by_name)
      for (const Export& entry : exports)
        if (entry.module == module && std::strcmp(entry.name, lpProcName) == 0) return entry.address;
  } else {
    std::lock_guard<std::mutex> hold(registered_lock);
    Registered* known = registered_by_handle(hModule);
    if (!known || known->loads == 0) {
      fail_with(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    if (by_name)
      for (size_t i = 0; i < known->count; ++i)
        if (std::strcmp(known->exports[i].name, lpProcName) == 0) return known->exports[i].address;
  }
  fail_with(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Emulates FreeLibrary: the system libraries stay loaded; a registered module counts one load
// off. A handle of no loaded module fails with 126. Nothing else is left out.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  Module module;
  if (module_of(hLibModule, module)) return TRUE;
  void (*released)() = nullptr;
  {
    std::lock_guard<std::mutex> hold(registered_lock);
    Registered* known = registered_by_handle(hLibModule);
    if (!known || known->loads == 0) return fail_with(ERROR_MOD_NOT_FOUND);
    if (--known->loads == 0) released = known->released;
  }
  if (released) released();
  return TRUE;
}
