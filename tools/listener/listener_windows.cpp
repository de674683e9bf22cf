// The listener on Windows: a hidden top-level window, and the program's memory through Read/WriteProcessMemory.
#include <windows.h>

#include <cstdio>

#include "listener.h"

namespace {

// Receives the queries of ending programs as window messages on a hidden window, and reaches into
// those programs' memory by process id. main settles the options and the output, makes the window,
// and publishes a Session through the global pointer before its message loop starts.
// window_procedure passes the three listener messages to Session::answer, which calls back into
// ProcessMemory to write the handle or read the screen. Both transfers open the process just for
// that access and count a partial copy as a failure.
class ProcessMemory : public listener::Memory {
 public:
  bool write(uint32_t pid, uint32_t address, const void* data, size_t size) override {
    // WriteProcessMemory needs PROCESS_VM_OPERATION as well as the write right.
    HANDLE process = OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, pid);
    if (!process) return false;
    SIZE_T done = 0;
    BOOL ok = WriteProcessMemory(process, reinterpret_cast<void*>(static_cast<uintptr_t>(address)), data, size, &done);
    CloseHandle(process);
    return ok && done == size;
  }
  bool read(uint32_t pid, uint32_t address, void* data, size_t size) override {
    HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
    if (!process) return false;
    SIZE_T done = 0;
    BOOL ok = ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), data, size,
                                &done);
    CloseHandle(process);
    return ok && done == size;
  }
};

// Stays null while the window is being made, and points at a local of main from then on.
listener::Session* session = nullptr;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (session && (message == listener::msg_start_communication || message == listener::msg_thread_query ||
                  message == listener::msg_console_info)) {
    bool done = false;
    LRESULT result = session->answer(message, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam),
                                     listener::sender_untold, done);
    if (done) PostQuitMessage(0);
    return result;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  listener::Options options;
  int exit_code = 0;
  if (!listener::take_command_line(argc, argv, options, exit_code)) return exit_code;
  if (options.take == listener::Take::mute) {
    std::fprintf(stderr, "console-listener: --take mute is for Linux, where the sender has a time-out\n");
    return 2;
  }
  std::FILE* out = listener::open_notes(options);
  if (!out) return 1;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA type{};
  type.lpfnWndProc = window_procedure;
  type.hInstance = instance;
  type.lpszClassName = "paramlab console listener";
  // Top-level, never shown: a broadcast reaches top-level windows only.
  HWND window = RegisterClassA(&type)
                    ? CreateWindowExA(0, type.lpszClassName, "paramlab console listener", WS_OVERLAPPEDWINDOW, 0, 0,
                                      100, 100, nullptr, nullptr, instance, nullptr)
                    : nullptr;
  if (!window) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "console-listener: cannot make its window (error %lu)\n", error);
    // Wine without a display makes no window until its prefix has the null graphics driver.
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
      std::fprintf(stderr,
                   "console-listener: under Wine without a display, give the prefix the null graphics driver:\n"
                   "  wine reg add \"HKCU\\Software\\Wine\\Drivers\" /v Graphics /d null /f\n"
                   "  wineserver -k\n"
                   "and run the listener and the programs in that prefix\n");
    } else {
      std::fprintf(stderr, "console-listener: it needs a desktop: run it in a session that has one\n");
    }
    return 1;
  }
  ProcessMemory memory;
  const uint32_t handle = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  listener::Session listening(options, handle, out, memory);
  session = &listening;
  std::fprintf(out, "listening %u\n", handle);
  std::fflush(out);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
