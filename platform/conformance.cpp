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
  LPTOP_LEVEL_EXCEPTION_FILTER(WINAPI* set_unhandled_exception_filter)
  (LPTOP_LEVEL_EXCEPTION_FILTER) = SetUnhandledExceptionFilter;
  HANDLE(WINAPI* get_current_process)() = GetCurrentProcess;
  BOOL(WINAPI* read_process_memory)(HANDLE, LPCVOID, LPVOID, SIZE_T, SIZE_T*) = ReadProcessMemory;
  int(WINAPI* message_box_a)(HWND, LPCSTR, LPCSTR, UINT) = MessageBoxA;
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
  // The wide functions the selection binds by name, and the 8-bit ones its fallbacks call.
  BOOL(WINAPI* get_version_ex_a)(LPOSVERSIONINFOA) = GetVersionExA;
  BOOL(WINAPI* get_string_type_ex_a)(LCID, DWORD, LPCSTR, int, LPWORD) = GetStringTypeExA;
  BOOL(WINAPI* get_string_type_ex_w)(LCID, DWORD, LPCWSTR, int, LPWORD) = GetStringTypeExW;
  DWORD(WINAPI* char_lower_buff_a)(LPSTR, DWORD) = CharLowerBuffA;
  DWORD(WINAPI* char_lower_buff_w)(LPWSTR, DWORD) = CharLowerBuffW;
  DWORD(WINAPI* char_upper_buff_a)(LPSTR, DWORD) = CharUpperBuffA;
  DWORD(WINAPI* char_upper_buff_w)(LPWSTR, DWORD) = CharUpperBuffW;
  LPSTR(WINAPI* char_lower_a)(LPSTR) = CharLowerA;
  LPWSTR(WINAPI* char_lower_w)(LPWSTR) = CharLowerW;
  LPSTR(WINAPI* char_upper_a)(LPSTR) = CharUpperA;
  LPWSTR(WINAPI* char_upper_w)(LPWSTR) = CharUpperW;
  VOID(WINAPI* get_startup_info_a)(LPSTARTUPINFOA) = GetStartupInfoA;
  VOID(WINAPI* get_startup_info_w)(LPSTARTUPINFOW) = GetStartupInfoW;
  LPWSTR(WINAPI* get_command_line_w)() = GetCommandLineW;
  DWORD(WINAPI* get_module_file_name_w)(HMODULE, LPWSTR, DWORD) = GetModuleFileNameW;
  HMODULE(WINAPI* get_module_handle_w)(LPCWSTR) = GetModuleHandleW;
  DWORD(WINAPI* get_file_attributes_a)(LPCSTR) = GetFileAttributesA;
  DWORD(WINAPI* get_file_attributes_w)(LPCWSTR) = GetFileAttributesW;
  BOOL(WINAPI* set_file_attributes_a)(LPCSTR, DWORD) = SetFileAttributesA;
  BOOL(WINAPI* set_file_attributes_w)(LPCWSTR, DWORD) = SetFileAttributesW;
  BOOL(WINAPI* delete_file_a)(LPCSTR) = DeleteFileA;
  BOOL(WINAPI* delete_file_w)(LPCWSTR) = DeleteFileW;
  BOOL(WINAPI* move_file_a)(LPCSTR, LPCSTR) = MoveFileA;
  BOOL(WINAPI* move_file_w)(LPCWSTR, LPCWSTR) = MoveFileW;
  BOOL(WINAPI* create_directory_a)(LPCSTR, LPSECURITY_ATTRIBUTES) = CreateDirectoryA;
  BOOL(WINAPI* create_directory_w)(LPCWSTR, LPSECURITY_ATTRIBUTES) = CreateDirectoryW;
  BOOL(WINAPI* remove_directory_a)(LPCSTR) = RemoveDirectoryA;
  BOOL(WINAPI* remove_directory_w)(LPCWSTR) = RemoveDirectoryW;
  BOOL(WINAPI* set_current_directory_a)(LPCSTR) = SetCurrentDirectoryA;
  BOOL(WINAPI* set_current_directory_w)(LPCWSTR) = SetCurrentDirectoryW;
  DWORD(WINAPI* get_current_directory_a)(DWORD, LPSTR) = GetCurrentDirectoryA;
  DWORD(WINAPI* get_current_directory_w)(DWORD, LPWSTR) = GetCurrentDirectoryW;
  BOOL(WINAPI* write_console_a)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID) = WriteConsoleA;
  BOOL(WINAPI* read_console_a)(HANDLE, LPVOID, DWORD, LPDWORD, LPVOID) = ReadConsoleA;
};

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2 && sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(OSVERSIONINFOA) == 148 && sizeof(STARTUPINFOA) == sizeof(STARTUPINFOW));
static_assert(sizeof(COORD) == 4 && sizeof(SMALL_RECT) == 8 && sizeof(CHAR_INFO) == 4 &&
              sizeof(CONSOLE_SCREEN_BUFFER_INFO) == 22);

}  // namespace

// Never called: it makes the compiler check every assignment above.
int paramlab_platform_conformance();
int paramlab_platform_conformance() {
  Conformance table;
  return table.get_std_handle != nullptr;
}
