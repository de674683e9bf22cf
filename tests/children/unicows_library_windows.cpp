// A Unicode layer library for the tests under Windows: each wide function, at an address of its own,
// jumps to the system's; it says on the standard error when it is released and when the process ends.
#include <windows.h>

// Every name, with the library the NT family has it in.
// clang-format off
#define PARAMLAB_WIDE_FUNCTIONS(X) \
  X(GetStringTypeExW, "kernel32") \
  X(CharLowerBuffW, "user32") \
  X(CharUpperBuffW, "user32") \
  X(CharLowerW, "user32") \
  X(CharUpperW, "user32") \
  X(MultiByteToWideChar, "kernel32") \
  X(WideCharToMultiByte, "kernel32") \
  X(GetStartupInfoW, "kernel32") \
  X(GetCommandLineW, "kernel32") \
  X(GetModuleFileNameW, "kernel32") \
  X(GetModuleHandleW, "kernel32") \
  X(DeleteFileW, "kernel32") \
  X(MoveFileW, "kernel32") \
  X(CreateDirectoryW, "kernel32") \
  X(RemoveDirectoryW, "kernel32") \
  X(SetCurrentDirectoryW, "kernel32") \
  X(GetCurrentDirectoryW, "kernel32") \
  X(GetFileAttributesW, "kernel32") \
  X(SetFileAttributesW, "kernel32") \
  X(CreateFileW, "kernel32") \
  X(WriteConsoleW, "kernel32") \
  X(ReadConsoleW, "kernel32") \
  X(ReadConsoleOutputW, "kernel32")
// clang-format on

// The system's function each export jumps to; the jump leaves the caller's arguments and return
// address as they are, so one thunk serves every signature.
#define PARAMLAB_TARGET(name, library) \
  extern "C" {                         \
  void* target_##name = nullptr;       \
  }
PARAMLAB_WIDE_FUNCTIONS(PARAMLAB_TARGET)

// The symbols' prefix, and the jump's addressing: absolute on i386, relative to the instruction on
// x86-64, where a library may lie above 4 GiB.
#define PARAMLAB_STRING(x) PARAMLAB_STRING_OF(x)
#define PARAMLAB_STRING_OF(x) #x
#define PARAMLAB_SYMBOL(name) PARAMLAB_STRING(__USER_LABEL_PREFIX__) #name
#if defined(__x86_64__)
#define PARAMLAB_JUMP_TARGET "(%rip)"
#else
#define PARAMLAB_JUMP_TARGET ""
#endif
#define PARAMLAB_THUNK(name, library)                                                                                 \
  asm(".text\n.globl " PARAMLAB_SYMBOL(thunk_##name) "\n" PARAMLAB_SYMBOL(thunk_##name) ":\n\tjmp *" PARAMLAB_SYMBOL( \
      target_##name) PARAMLAB_JUMP_TARGET "\n");
PARAMLAB_WIDE_FUNCTIONS(PARAMLAB_THUNK)

namespace {

void say(const char* text) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, lstrlenA(text), &written, nullptr);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
#define PARAMLAB_BIND(name, library) \
  target_##name = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(library), #name));
    LoadLibraryA("user32.dll");
    PARAMLAB_WIDE_FUNCTIONS(PARAMLAB_BIND)
  } else if (reason == DLL_PROCESS_DETACH) {
    // A null reserved pointer means FreeLibrary; otherwise the process is ending.
    say(reserved ? "unicows detached at process end\n" : "unicows released\n");
  }
  return TRUE;
}
