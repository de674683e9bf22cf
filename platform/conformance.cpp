// Compiled in both builds: every platform function the runtime uses, held by a pointer of its documented type.
// Against <windows.h> this proves the documented types; against platform/posix/ it proves the layer matches them.
#include "osapi.h"

namespace {

struct Conformance {
  HANDLE(WINAPI* get_std_handle)(DWORD) = GetStdHandle;
  DWORD(WINAPI* get_file_type)(HANDLE) = GetFileType;
  BOOL(WINAPI* read_file)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = ReadFile;
  BOOL(WINAPI* write_file)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) = WriteFile;
  DWORD(WINAPI* set_file_pointer)(HANDLE, LONG, PLONG, DWORD) = SetFilePointer;
  BOOL(WINAPI* set_file_pointer_ex)(HANDLE, LARGE_INTEGER, PLARGE_INTEGER, DWORD) = SetFilePointerEx;
  BOOL(WINAPI* close_handle)(HANDLE) = CloseHandle;
  HANDLE(WINAPI* create_file_a)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = CreateFileA;
  HANDLE(WINAPI* create_file_w)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = CreateFileW;
  BOOL(WINAPI* create_pipe)(PHANDLE, PHANDLE, LPSECURITY_ATTRIBUTES, DWORD) = CreatePipe;
  DWORD(WINAPI* get_last_error)() = GetLastError;
  VOID(WINAPI* set_last_error)(DWORD) = SetLastError;
  VOID(WINAPI* exit_process)(UINT) = ExitProcess;
  DWORD(WINAPI* get_module_file_name_a)(HMODULE, LPSTR, DWORD) = GetModuleFileNameA;
  LPSTR(WINAPI* get_command_line_a)() = GetCommandLineA;
  LCID(WINAPI* get_thread_locale)() = GetThreadLocale;
  int(WINAPI* get_locale_info_a)(LCID, LCTYPE, LPSTR, int) = GetLocaleInfoA;
  HMODULE(WINAPI* get_module_handle_a)(LPCSTR) = GetModuleHandleA;
  HMODULE(WINAPI* load_library_a)(LPCSTR) = LoadLibraryA;
  FARPROC(WINAPI* get_proc_address)(HMODULE, LPCSTR) = GetProcAddress;
  BOOL(WINAPI* free_library)(HMODULE) = FreeLibrary;
  LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI* set_unhandled_exception_filter)(LPTOP_LEVEL_EXCEPTION_FILTER) =
      SetUnhandledExceptionFilter;
  BOOL(WINAPI* get_console_mode)(HANDLE, LPDWORD) = GetConsoleMode;
  BOOL(WINAPI* write_console_w)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID) = WriteConsoleW;
  BOOL(WINAPI* read_console_w)(HANDLE, LPVOID, DWORD, LPDWORD, LPVOID) = ReadConsoleW;
  BOOL(WINAPI* get_console_screen_buffer_info)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO) = GetConsoleScreenBufferInfo;
  BOOL(WINAPI* read_console_output_w)(HANDLE, PCHAR_INFO, COORD, COORD, PSMALL_RECT) = ReadConsoleOutputW;
  DWORD(WINAPI* get_current_process_id)() = GetCurrentProcessId;
  DWORD(WINAPI* get_current_thread_id)() = GetCurrentThreadId;
  LONG(WINAPI* broadcast_system_message)(DWORD, LPDWORD, UINT, WPARAM, LPARAM) = BroadcastSystemMessage;
  LRESULT(WINAPI* send_message_a)(HWND, UINT, WPARAM, LPARAM) = SendMessageA;
  UINT(WINAPI* get_acp)() = GetACP;
  BOOL(WINAPI* is_dbcs_lead_byte)(BYTE) = IsDBCSLeadByte;
  int(WINAPI* multi_byte_to_wide_char)(UINT, DWORD, LPCCH, int, LPWSTR, int) = MultiByteToWideChar;
  int(WINAPI* wide_char_to_multi_byte)(UINT, DWORD, LPCWCH, int, LPSTR, int, LPCCH, LPBOOL) = WideCharToMultiByte;
  BSTR(WINAPI* sys_alloc_string_len)(const OLECHAR*, UINT) = SysAllocStringLen;
  void(WINAPI* sys_free_string)(BSTR) = SysFreeString;
};

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2 && sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(COORD) == 4 && sizeof(SMALL_RECT) == 8 && sizeof(CHAR_INFO) == 4 &&
              sizeof(CONSOLE_SCREEN_BUFFER_INFO) == 22);

}  // namespace

// Never called: it makes the compiler check every assignment above.
int paramlab_platform_conformance();
int paramlab_platform_conformance() {
  Conformance table;
  return table.get_std_handle != nullptr;
}
