// The test hook of the error-box child on Windows: every message box the thread opens is written
// to the standard error as "[caption]" and its text on the lines below, then closed with OK; no
// screen is needed. The Linux layer's message box writes the same.
#include <windows.h>

#include <string>

namespace {

HHOOK hook;

void write_error(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

LRESULT CALLBACK after_message(int code, WPARAM wparam, LPARAM lparam) {
  auto* message = reinterpret_cast<CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && message->message == WM_INITDIALOG) {
    char caption[256] = {};
    static char text[4096];
    GetWindowTextA(message->hwnd, caption, sizeof caption);
    GetDlgItemTextA(message->hwnd, 0xFFFF, text, sizeof text);  // the box's static text
    std::string box = std::string("[") + caption + "]\n" + text;
    if (box.back() != '\n') box += '\n';
    write_error(box);
    PostMessageA(message->hwnd, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(hook, code, wparam, lparam);
}

struct InstallHook {
  InstallHook() { hook = SetWindowsHookExA(WH_CALLWNDPROCRET, after_message, nullptr, GetCurrentThreadId()); }
} install_hook;

}  // namespace
