// Error numbers: the one errno-to-Windows table, and the last error each thread keeps.
#include <cerrno>

#include "posix_error.h"

namespace {

thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

namespace posix_layer {

// One case a line. ENOENT is 2 here; CreateFile makes it 3 when a directory of the path is missing.
// What Windows has no nearer number for is 31, a general failure.
DWORD windows_error(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EMFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case ENFILE: return 4;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EPERM: return ERROR_ACCESS_DENIED;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOTTY: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return 17;  // ERROR_NOT_SAME_DEVICE
    case EROFS: return 19;  // ERROR_WRITE_PROTECT
    case ESPIPE: return 25;  // ERROR_SEEK
    case EIO: return winerror::gen_failure;
    case ETXTBSY: return 32;  // ERROR_SHARING_VIOLATION
    case EBUSY: return 32;
    case EEXIST: return winerror::file_exists;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC: return ERROR_DISK_FULL;
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return 145;  // ERROR_DIR_NOT_EMPTY
    case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
    default: return winerror::gen_failure;
  }
}

BOOL fail_from_errno() { return fail_with(windows_error(errno)); }

BOOL fail_with(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace posix_layer

// Emulates GetLastError: the calling thread's last error. Nothing is left out.
DWORD WINAPI GetLastError() { return last_error; }

// Emulates SetLastError for the calling thread. Nothing is left out.
VOID WINAPI SetLastError(DWORD dwErrCode) { last_error = dwErrCode; }
