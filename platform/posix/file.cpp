// Files, pipes and devices: opening, transfers and positioning over file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_share.h"
#include "handles.h"
#include "inject.h"
#include "posix_error.h"
#include "standard_stats.h"
#include "utf8.h"

using namespace posix_layer;

namespace {

bool inheritable(const SECURITY_ATTRIBUTES* attributes) { return attributes && attributes->bInheritHandle; }

// A transfer the descriptor's access mode forbids is access denied (5), but on a terminal 6, as
// for the console's input opened for writing; a closed one stays 6.
BOOL fail_transfer(int fd) {
  if (errno == EBADF && fd >= 0 && fcntl(fd, F_GETFL) != -1)
    return fail_with(isatty(fd) ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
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

// The error of a failed lseek as Windows gives it. A pipe or a terminal cannot be positioned: a
// move from the start to before it is 131, any other from the start 66, one from the current
// position or the end 1. A target past what the file system can hold is 87, one before the start
// of the file 131 (the sum of where the move starts and its distance, as a signed 64-bit number
// that wraps).
void fail_seek(int fd, int64_t distance, int whence) {
  int error = errno;
  struct stat st {};
  if (error == ESPIPE) {
    fail_with(whence != SEEK_SET ? ERROR_INVALID_FUNCTION : distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_BAD_DEV_TYPE);
  } else if (error == EINVAL) {
    off_t from = whence == SEEK_CUR                          ? lseek(fd, 0, SEEK_CUR)
                 : whence == SEEK_END && fstat(fd, &st) == 0 ? st.st_size
                                                             : 0;
    auto target = static_cast<int64_t>(static_cast<uint64_t>(from) + static_cast<uint64_t>(distance));
    fail_with(target < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
  } else {
    errno = error;
    fail_from_errno();
  }
}

// The null device and its kin (/dev/zero, /dev/full) take every lseek at 0. Windows's null device
// keeps no position either, but answers a move as from 0: the distance, and 131 below 0.
constexpr unsigned memory_devices = 1;
bool positionless(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == memory_devices &&
         (minor(st.st_rdev) == 3 || minor(st.st_rdev) == 5 || minor(st.st_rdev) == 7);
}

off_t seek(int fd, int64_t distance, DWORD method) {
  int whence = whence_of(method);
  if (whence < 0) {
    fail_with(ERROR_INVALID_PARAMETER);
    return -1;
  }
  off_t position = lseek(fd, distance, whence);
  if (position < 0) {
    fail_seek(fd, distance, whence);
  } else if (position == 0 && distance != 0 && positionless(fd)) {
    // Asked only when a move to elsewhere gave 0: a file's seek costs no fstat.
    if (distance < 0) {
      fail_with(ERROR_NEGATIVE_SEEK);
      return -1;
    }
    return distance;
  }
  return position;
}

// A name that ends in a separator names a directory. After a file, or for a directory that is not
// there and would be made, it is no valid name (123), as on Windows; opening one that is missing
// stays "not found" (2). CREATE_NEW where the file or directory is there is "exists" (80).
bool refuse_directory_form(const std::string& path, int error, DWORD disposition) {
  if (path.empty() || path.back() != '/') return false;
  std::string stem = path.substr(0, path.find_last_not_of('/') + 1);
  struct stat st;
  bool found = !stem.empty() && stat(stem.c_str(), &st) == 0;
  if (found && disposition == CREATE_NEW) {
    fail_with(ERROR_FILE_EXISTS);
    return true;
  }
  bool refused = error == ENOTDIR ? found && !S_ISDIR(st.st_mode) : error == EISDIR && !(found && S_ISDIR(st.st_mode));
  if (refused) fail_with(ERROR_INVALID_NAME);
  return refused;
}

// Empties a file after its share test: through the handle when it writes, else through a second
// description that writes (CREATE_ALWAYS empties a file also for an open that only reads).
bool truncate_file(int fd, bool writes) {
  if (writes) return ftruncate(fd, 0) == 0;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return truncate(path, 0) == 0;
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
  // The console's own names open the process's terminal. Its input is opened for reading alone,
  // whatever the access asked: a write to it fails (6), as to the console's input on Windows.
  const bool console_input = strcasecmp(name, "CONIN$") == 0;
  const bool console = console_input || strcasecmp(name, "CONOUT$") == 0;
  if (console) name = "/dev/tty";
  bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
  int oflags = (console_input ? O_RDONLY : reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_NOCTTY;
  if (!inheritable(attributes)) oflags |= O_CLOEXEC;
  switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      // The interface's contract asks for write access here. Wine lets a reading open truncate
      // too, so it cannot tell what Windows answers; the layer keeps to the contract.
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
    // Without a terminal (ENXIO: no controlling terminal) the console's names name no console.
    if (console) fail_with(ERROR_INVALID_HANDLE);
    else if (!refuse_directory_form(path, errno, disposition)) fail_on_name(name);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  bool known = fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode) && !(flags & FILE_FLAG_BACKUP_SEMANTICS)) {
    close(fd);
    fail_with(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // The share test comes before any truncation, so that an open refused for sharing changes nothing.
  bool truncates = known && S_ISREG(st.st_mode) &&
                   (disposition == TRUNCATE_EXISTING || (disposition == CREATE_ALWAYS && existed));
  if (!take_share_lock(fd, reads, writes, share_mode, truncates)) {
    DWORD error = GetLastError();
    close(fd);
    fail_with(error);
    return INVALID_HANDLE_VALUE;
  }
  if (truncates && !truncate_file(fd, writes)) {
    fail_from_errno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  if (tells_existing) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle_of(fd);
}

}  // namespace

// Emulates GetFileType by fstat (the one GetStdHandle made, for a standard handle's first): character devices are CHAR,
// files, directories and block devices DISK, FIFOs and sockets PIPE. Nothing is left out.
DWORD WINAPI GetFileType(HANDLE hFile) {
  if (DWORD e = injected_error(Call::GetFileType)) {
    fail_with(e);
    return FILE_TYPE_UNKNOWN;
  }
  const int fd = fd_of(hFile);
  struct stat st;
  StandardStat kept;
  if (take_standard_stat(fd, StandardQuestion::kind, kept)) st.st_mode = kept.mode;
  else if (fstat(fd, &st) != 0) {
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

// Emulates SetFilePointerEx with lseek and Windows's errors for pipes and unreachable targets; the
// new position is optional. Nothing is left out.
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
// attributes ask. The name's bytes are the Linux name as they stand, so that two names never meet
// in one file. Share modes follow Windows's rule between every open of a regular file through this
// layer, in any process (advisory: other programs are not held back), tested before a truncation.
// Leaves out FILE_SHARE_DELETE and DELETE access, the attributes and other flags, and the template.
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

// Emulates CreateFileW as CreateFileA on the UTF-8 form of the name; a name with a lone surrogate,
// which Linux cannot name, is refused as invalid (123). Leaves out what CreateFileA does.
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
  // A lone surrogate has no UTF-8 form: written as U+FFFD it would name another file.
  std::string name;
  if (utf16_to_utf8(lpFileName, name)) {
    fail_with(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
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
