// The process: standard handles, the exit, the executable's path, the command line, the start-up record.
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include "cmdline.h"
#include "handles.h"
#include "inject.h"
#include "posix_error.h"
#include "process_ids.h"
#include "standard_stats.h"
#include "utf8.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace posix_layer;

namespace {

// A write to a pipe nobody reads fails with 109, and one past the file-size limit with its error,
// instead of ending the process. Set before main, in the file that every program links for its
// standard handles.
struct IgnoreBrokenPipes {
  IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);
  }
} ignore_broken_pipes;

// The process's own arguments, NUL-terminated one after the other, copied from the vector that
// the C library hands the executable's initialisers before main (which main may then change):
// never read from a file under /proc that may not be there.
std::string& start_arguments() {
  static std::string arguments;
  return arguments;
}
void keep_arguments(int argc, char** argv, char**) {
  std::string& kept = start_arguments();
  for (int i = 0; i < argc && argv && argv[i]; ++i) {
    kept += argv[i];
    kept += '\0';
  }
}
[[gnu::used, gnu::section(".init_array")]] void (*keep_arguments_entry)(int, char**, char**) = keep_arguments;

// The path of the running executable. /proc/self/exe names the file the kernel started; without
// /proc, the name the process was started by, made absolute against the directory it started in.
ssize_t read_executable_path(char (&path)[PATH_MAX]) {
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length >= 0) return length;
  const int error = errno;
  const char* name = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  size_t held = 0;
  if (name && *name && name[0] != '/' && getcwd(path, sizeof path)) {
    held = std::strlen(path);
    if (held + 1 < sizeof path && (held == 0 || path[held - 1] != '/')) path[held++] = '/';
  } else if (!name || name[0] != '/') {
    errno = error;
    return -1;
  }
  size_t n = std::strlen(name);
  if (held + n >= sizeof path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(path + held, name, n);
  return static_cast<ssize_t>(held + n);
}

// The same, read when it is first asked for and kept: the file the process runs stays the one it
// started as. A failure is kept with its error number.
ssize_t executable_path(char (&path)[PATH_MAX]) {
  struct Kept {
    char path[PATH_MAX];
    ssize_t length;
    int error;
  };
  static const Kept kept = [] {
    Kept k{};
    k.length = read_executable_path(k.path);
    k.error = k.length < 0 ? errno : 0;
    return k;
  }();
  if (kept.length < 0) {
    errno = kept.error;
    return -1;
  }
  std::memcpy(path, kept.path, static_cast<size_t>(kept.length));
  return kept.length;
}

}  // namespace

// Emulates GetStdHandle: the handles of descriptors 0, 1 and 2, null when that descriptor is not
// open (as for a process started without it). Its fstat is kept for the first questions about the
// handle (keep_standard_stat). Leaves out SetStdHandle's replacements.
HANDLE WINAPI GetStdHandle(DWORD nStdHandle) {
  int fd;
  switch (nStdHandle) {
    case STD_INPUT_HANDLE: fd = STDIN_FILENO; break;
    case STD_OUTPUT_HANDLE: fd = STDOUT_FILENO; break;
    case STD_ERROR_HANDLE: fd = STDERR_FILENO; break;
    default: fail_with(ERROR_INVALID_HANDLE); return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    forget_standard_stat(fd);
    return nullptr;
  }
  keep_standard_stat(fd, st);
  return handle_of(fd);
}

// Emulates ExitProcess with _exit(): the runtime has flushed its own files. Linux keeps 8 bits of
// the code, so a non-zero code whose low 8 bits are 0 exits with 255, never as success.
// Leaves out the DLL detach notifications.
VOID WINAPI ExitProcess(UINT uExitCode) {
  report_injection_counts();
#if defined(__SANITIZE_ADDRESS__)
  // _exit skips the leak check an address-checked build makes at exit: make it here.
  __lsan_do_leak_check();
#endif
  _exit(uExitCode != 0 && (uExitCode & 0xFF) == 0 ? 255 : static_cast<int>(uExitCode & 0xFF));
}

// Emulates GetModuleFileNameA for the executable (null or its module handle), from /proc/self/exe
// (or, without /proc, the absolute form of the name it was started by); a short buffer gets the first nSize-1
// characters and a NUL, the result nSize and error 122. Leaves out the paths of the other modules (126).
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule && reinterpret_cast<uintptr_t>(hModule) != executable_module) return fail_with(ERROR_MOD_NOT_FOUND);
  char path[PATH_MAX];
  ssize_t length = executable_path(path);
  if (length < 0) return fail_from_errno();
  if (static_cast<size_t>(length) < nSize) {
    std::memcpy(lpFilename, path, static_cast<size_t>(length));
    lpFilename[length] = '\0';
    return static_cast<DWORD>(length);
  }
  if (nSize > 0) {
    std::memcpy(lpFilename, path, nSize - 1);
    lpFilename[nSize - 1] = '\0';
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

// Emulates GetCommandLineA: the process's arguments, joined once as join_command_line says.
// Nothing is left out.
LPSTR WINAPI GetCommandLineA() {
  static std::string line = join_command_line(start_arguments());
  return line.data();
}

// Emulates GetModuleFileNameW as GetModuleFileNameA does, counting in UTF-16 units; a path that is
// not UTF-8, which has no exact UTF-16 form, is refused (123). Nothing else is left out.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (hModule && reinterpret_cast<uintptr_t>(hModule) != executable_module) return fail_with(ERROR_MOD_NOT_FOUND);
  char path[PATH_MAX];
  ssize_t length = executable_path(path);
  if (length < 0) return fail_from_errno();
  std::u16string units;
  if (utf8_to_utf16(std::string_view(path, static_cast<size_t>(length)), true, units).ill_formed)
    return fail_with(ERROR_INVALID_NAME);
  if (units.size() < nSize) {
    std::copy(units.begin(), units.end(), lpFilename);
    lpFilename[units.size()] = 0;
    return static_cast<DWORD>(units.size());
  }
  if (nSize > 0) {
    std::copy_n(units.begin(), nSize - 1, lpFilename);
    lpFilename[nSize - 1] = 0;
  }
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}

// Emulates GetCommandLineW: the UTF-16 form of GetCommandLineA's text, made once. Nothing is left out.
LPWSTR WINAPI GetCommandLineW() {
  static std::u16string line = [] {
    std::u16string units;
    utf8_to_utf16(GetCommandLineA(), true, units);
    return units;
  }();
  return line.data();
}

namespace {

constexpr DWORD STARTF_USESTDHANDLES = 0x100;

template <class Info>
void fill_startup_info(Info* info) {
  *info = Info{};
  info->cb = sizeof(Info);
  info->dwFlags = STARTF_USESTDHANDLES;
  info->hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  info->hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  info->hStdError = GetStdHandle(STD_ERROR_HANDLE);
}

}  // namespace

// Emulates GetStartupInfoA: the record's size, the standard handles (STARTF_USESTDHANDLES) and
// nothing else, as for a process started without a desktop, title or window position. Leaves out
// the other fields (0).
VOID WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo) { fill_startup_info(lpStartupInfo); }

// Emulates GetStartupInfoW as GetStartupInfoA does; leaves out what it does.
VOID WINAPI GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) { fill_startup_info(lpStartupInfo); }

namespace {

std::atomic<pid_t> known_process{0};
thread_local pid_t known_thread = 0;

// A fork's child is another process, whose one thread is another thread.
void forget_ids_in_child() {
  known_process.store(0);
  known_thread = 0;
}

// Ids are kept only while the fork handler can forget them.
bool ids_kept() {
  static const bool watching_forks = pthread_atfork(nullptr, nullptr, forget_ids_in_child) == 0;
  return watching_forks;
}

}  // namespace

pid_t posix_layer::process_id() {
  pid_t id = known_process.load();
  if (id != 0) return id;
  id = getpid();
  if (ids_kept()) known_process.store(id);
  return id;
}

pid_t posix_layer::thread_id() {
  if (known_thread != 0) return known_thread;
  const pid_t id = gettid();
  if (ids_kept()) known_thread = id;
  return id;
}

// Emulates GetCurrentProcessId: the process id. Nothing is left out.
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(process_id()); }

// Emulates GetCurrentThreadId: the kernel's id of the calling thread. Nothing is left out.
DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(thread_id()); }
