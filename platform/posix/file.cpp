// Files, pipes and devices: opening, transfers and positioning over file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_share.h"
#include "handles.h"
#include "inject.h"
#include "posix_error.h"
#include "utf8.h"

using namespace posix_layer;

namespace {

bool inheritable(const SECURITY_ATTRIBUTES* attributes) { return attributes && attributes->bInheritHandle; }

// A transfer the descriptor's access mode forbids is access denied (5); a closed one stays 6.
BOOL fail_transfer(int fd) {
  if (errno == EBADF && fd >= 0 && fcntl(fd, F_GETFL) != -1) return fail_with(ERROR_ACCESS_DENIED);
  return fail_from_errno();
}

int whence_of(DWORD method) {
  switch (method) {
    case FILE_BEGIN: return SEEK_SET;
    case FILE_CURRENT: return SEEK_CUR;
    case FILE_END: return SEEK_END;
    default: return -1;
  }
}

// lseek with Windows's errors: a target before the start of the file is 131, not 87.
off_t seek(int fd, int64_t distance, DWORD method) {
  int whence = whence_of(method);
  if (whence < 0) {
    fail_with(ERROR_INVALID_PARAMETER);
    return -1;
  }
  off_t position = lseek(fd, distance, whence);
  if (position < 0) {
    if (errno == EINVAL) fail_with(ERROR_NEGATIVE_SEEK);
    else fail_from_errno();
  }
  return position;
}

HANDLE open_file(const char* given, DWORD access, DWORD share_mode, const SECURITY_ATTRIBUTES* attributes,
                 DWORD disposition, DWORD flags) {
  if (!given) {
    fail_with(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Either separator separates, as on Windows.
  std::string path(given);
  for (char& c : path)
    if (c == '\\') c = '/';
  const char* name = path.c_str();
  // The console's own names open the process's terminal.
  if (strcasecmp(name, "CONIN$") == 0 || strcasecmp(name, "CONOUT$") == 0) name = "/dev/tty";
  bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  int oflags = (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_NOCTTY;
  if (!inheritable(attributes)) oflags |= O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | (writes ? 0 : O_TRUNC); break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!writes) {
        fail_with(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      break;
    default: fail_with(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // CREATE_ALWAYS and OPEN_ALWAYS tell whether the file was there: create it exclusively first.
  bool tells_existing = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
  bool existed = false;
  int fd;
  for (;;) {
    fd = open(name, tells_existing ? oflags | O_EXCL : oflags, 0666);
    if (!tells_existing || fd >= 0 || errno != EEXIST) break;
    fd = open(name, oflags & ~O_CREAT, 0666);
    if (fd >= 0 || errno != ENOENT) {
      existed = fd >= 0;
      break;
    }
  }
  if (fd < 0) {
    fail_on_name(name);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    close(fd);
    fail_with(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The share lock comes before any truncation, so that an open refused for sharing changes nothing.
  if (!take_share_lock(fd, reads, writes, share_mode)) {
    DWORD error = GetLastError();
    close(fd);
    fail_with(error);
    return INVALID_HANDLE_VALUE;
  }
  bool truncates = writes && known && S_ISREG(st.st_mode) &&
                   (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (truncates && ftruncate(fd, 0) != 0) {
    fail_from_errno();
    release_share_lock(fd);
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (tells_existing) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle_of(fd);
}

}  // namespace

// Emulates GetFileType by fstat: character devices are CHAR, files, directories and block devices
// DISK, FIFOs and sockets PIPE. Nothing is left out.
DWORD WINAPI GetFileType(HANDLE hFile) {
  if (DWORD e = injected_error(Call::GetFileType)) {
    fail_with(e);
    return FILE_TYPE_UNKNOWN;
  }
  struct stat st;
  if (fstat(fd_of(hFile), &st) != 0) {
    fail_from_errno();
    return FILE_TYPE_UNKNOWN;
  }
  if (S_ISCHR(st.st_mode)) return FILE_TYPE_CHAR;
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
  SetLastError(ERROR_SUCCESS);
  return FILE_TYPE_UNKNOWN;
}

// Emulates ReadFile with one read(): 0 bytes at the end of a file, or of a pipe whose writer has
// closed, is success. Leaves out overlapped reads (87).
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (DWORD e = injected_error(Call::ReadFile)) return fail_with(e);
  if (lpOverlapped) return fail_with(ERROR_INVALID_PARAMETER);
  int fd = fd_of(hFile);
  ssize_t done = read_uninterrupted(fd, lpBuffer, nNumberOfBytesToRead);
  if (done < 0) return fail_transfer(fd);
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
  return TRUE;
}

// Emulates WriteFile: all the bytes, or failure with 0 reported written (a closed pipe is 109).
// Leaves out overlapped writes (87).
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (DWORD e = injected_error(Call::WriteFile)) return fail_with(e);
  if (lpOverlapped) return fail_with(ERROR_INVALID_PARAMETER);
  int fd = fd_of(hFile);
  if (!write_all(fd, lpBuffer, nNumberOfBytesToWrite)) return fail_transfer(fd);
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = nNumberOfBytesToWrite;
  return TRUE;
}

// Emulates SetFilePointer: a signed 32-bit distance, or 64 bits with the high part; without one, a
// new position past 32 bits fails (87) and the position stays. Nothing is left out.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  if (DWORD e = injected_error(Call::SetFilePointer)) {
    fail_with(e);
    return INVALID_SET_FILE_POINTER;
  }
  int fd = fd_of(hFile);
  int64_t distance = lpDistanceToMoveHigh ? static_cast<int64_t>(*lpDistanceToMoveHigh) * 0x100000000 +
                                                static_cast<DWORD>(lDistanceToMove)
                                          : lDistanceToMove;
  off_t before = lpDistanceToMoveHigh ? 0 : lseek(fd, 0, SEEK_CUR);
  off_t position = seek(fd, distance, dwMoveMethod);
  if (position < 0) return INVALID_SET_FILE_POINTER;
  if (!lpDistanceToMoveHigh && position > 0xFFFFFFFF) {
    lseek(fd, before, SEEK_SET);
    fail_with(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  // The one position whose low part reads as failure says otherwise in the last error.
  if (static_cast<DWORD>(position) == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

// Emulates SetFilePointerEx with lseek; the new position is optional. Nothing is left out.
BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  if (DWORD e = injected_error(Call::SetFilePointerEx)) return fail_with(e);
  off_t position = seek(fd_of(hFile), liDistanceToMove.QuadPart, dwMoveMethod);
  if (position < 0) return FALSE;
  if (lpNewFilePointer) lpNewFilePointer->QuadPart = position;
  return TRUE;
}

// Emulates CreateFileA; "\\" separates as "/" does, "CONIN$" and "CONOUT$" open the terminal
// (/dev/tty), a directory needs FILE_FLAG_BACKUP_SEMANTICS, and handles are not inherited unless the
// attributes ask. The share mode is a lock on the open file description (an open sharing nothing
// excludes every other open through this layer, in any process; sharing opens coexist), taken
// before a truncation. Leaves out the attributes and other flags, and the template.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
  if (DWORD e = injected_error(Call::CreateFileA)) {
    fail_with(e);
    return INVALID_HANDLE_VALUE;
  }
  return open_file(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                   dwFlagsAndAttributes);
}

// Emulates CreateFileW as CreateFileA on the UTF-8 form of the name. Leaves out what CreateFileA does.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
  if (DWORD e = injected_error(Call::CreateFileW)) {
    fail_with(e);
    return INVALID_HANDLE_VALUE;
  }
  if (!lpFileName)
    return open_file(nullptr, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes);
  std::string name;
  utf16_to_utf8(lpFileName, name);
  return open_file(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                   dwFlagsAndAttributes);
}

// Emulates CreatePipe with pipe2(); the ends are inherited only when the attributes ask. Leaves out
// the buffer size.
BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD) {
  int fds[2];
  if (pipe2(fds, inheritable(lpPipeAttributes) ? 0 : O_CLOEXEC) != 0) return fail_from_errno();
  *hReadPipe = handle_of(fds[0]);
  *hWritePipe = handle_of(fds[1]);
  return TRUE;
}
