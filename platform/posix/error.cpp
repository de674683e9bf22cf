// Error numbers: the one errno-to-Windows table, and the last error each thread keeps.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "posix_error.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

namespace posix_layer {

// One case a line. ENOENT is ERROR_FILE_NOT_FOUND here; CreateFile makes it ERROR_PATH_NOT_FOUND when a
// directory of the path is missing. What Windows has no nearer number for is a general failure.
DWORD windows_error(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EPERM: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOTTY: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ESPIPE: return ERROR_SEEK;
    case EIO: return ERROR_GEN_FAILURE;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_GEN_FAILURE;
  }
}

BOOL fail_from_errno() { return fail_with(windows_error(errno)); }

BOOL fail_on_name(const char* name) {
  if (errno == ENOENT) {
    // Separators at the end belong to the last part of the name, not to its directory.
    std::string parent(name);
    parent.erase(parent.find_last_not_of('/') + 1);
    size_t slash = parent.find_last_of('/');
    struct stat st;
    if (slash != std::string::npos && stat(slash == 0 ? "/" : parent.substr(0, slash).c_str(), &st) != 0)
      return fail_with(ERROR_PATH_NOT_FOUND);
  }
  return fail_from_errno();
}

BOOL fail_with(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace posix_layer

// Emulates GetLastError: the calling thread's last error. Nothing is left out.
DWORD WINAPI GetLastError() { return last_error; }

// Emulates SetLastError for the calling thread. Nothing is left out.
VOID WINAPI SetLastError(DWORD dwErrCode) { last_error = dwErrCode; }
