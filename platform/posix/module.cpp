// Modules: the system libraries as fixed pseudo handles, and the look-up of this layer's functions by name.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "handles.h"
#include "posix_error.h"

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
    {"CloseHandle", Module::kernel32, address(CloseHandle)},
    {"CreateFileA", Module::kernel32, address(CreateFileA)},
    {"CreateFileW", Module::kernel32, address(CreateFileW)},
    {"CreatePipe", Module::kernel32, address(CreatePipe)},
    {"ExitProcess", Module::kernel32, address(ExitProcess)},
    {"FreeLibrary", Module::kernel32, address(FreeLibrary)},
    {"GetACP", Module::kernel32, address(GetACP)},
    {"GetCommandLineA", Module::kernel32, address(GetCommandLineA)},
    {"GetConsoleMode", Module::kernel32, address(GetConsoleMode)},
    {"GetFileType", Module::kernel32, address(GetFileType)},
    {"GetLastError", Module::kernel32, address(GetLastError)},
    {"GetLocaleInfoA", Module::kernel32, address(GetLocaleInfoA)},
    {"GetModuleFileNameA", Module::kernel32, address(GetModuleFileNameA)},
    {"GetModuleHandleA", Module::kernel32, address(GetModuleHandleA)},
    {"GetProcAddress", Module::kernel32, address(GetProcAddress)},
    {"GetStdHandle", Module::kernel32, address(GetStdHandle)},
    {"GetThreadLocale", Module::kernel32, address(GetThreadLocale)},
    {"IsDBCSLeadByte", Module::kernel32, address(IsDBCSLeadByte)},
    {"LoadLibraryA", Module::kernel32, address(LoadLibraryA)},
    {"MultiByteToWideChar", Module::kernel32, address(MultiByteToWideChar)},
    {"ReadConsoleW", Module::kernel32, address(ReadConsoleW)},
    {"ReadFile", Module::kernel32, address(ReadFile)},
    {"SetFilePointer", Module::kernel32, address(SetFilePointer)},
    {"SetFilePointerEx", Module::kernel32, address(SetFilePointerEx)},
    {"SetLastError", Module::kernel32, address(SetLastError)},
    {"SetUnhandledExceptionFilter", Module::kernel32, address(SetUnhandledExceptionFilter)},
    {"WideCharToMultiByte", Module::kernel32, address(WideCharToMultiByte)},
    {"WriteConsoleW", Module::kernel32, address(WriteConsoleW)},
    {"WriteFile", Module::kernel32, address(WriteFile)},
    {"SysAllocStringLen", Module::oleaut32, address(SysAllocStringLen)},
    {"SysFreeString", Module::oleaut32, address(SysFreeString)},
};

HMODULE module_handle(uintptr_t value) { return reinterpret_cast<HMODULE>(value); }

// The library a name means: its base name in any case, with or without ".dll".
const Library* library_named(const char* name) {
  std::string_view base(name);
  if (base.size() > 4 && strncasecmp(base.data() + base.size() - 4, ".dll", 4) == 0) base.remove_suffix(4);
  for (const Library& library : libraries)
    if (base.size() == std::strlen(library.name) && strncasecmp(base.data(), library.name, base.size()) == 0)
      return &library;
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

}  // namespace

// Emulates GetModuleHandleA: null names the executable, "kernel32", "user32" and "oleaut32" (any
// case, ".dll" optional) their fixed handles; other names fail with 126. Leaves out paths and
// other modules.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName) return module_handle(executable_module);
  const Library* library = library_named(lpModuleName);
  if (!library) {
    fail_with(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return module_handle(library->handle);
}

// Emulates LoadLibraryA for the libraries GetModuleHandleA knows, which are always loaded; others
// fail with 126. Leaves out loading anything.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
  if (!lpLibFileName) {
    fail_with(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return GetModuleHandleA(lpLibFileName);
}

// Emulates GetProcAddress by name in the layer's table, restricted to the handle's library; a name
// it lacks fails with 127, a handle of no library with 126. Leaves out ordinals (127).
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  Module module;
  if (!module_of(hModule, module)) {
    fail_with(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (reinterpret_cast<uintptr_t>(lpProcName) > 0xFFFF)
    for (const Export& entry : exports)
      if (entry.module == module && std::strcmp(entry.name, lpProcName) == 0) return entry.address;
  fail_with(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// Emulates FreeLibrary for the layer's module handles, which stay loaded; others fail with 126.
// Nothing else is left out.
BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
  Module module;
  return module_of(hLibModule, module) ? TRUE : fail_with(ERROR_MOD_NOT_FOUND);
}
