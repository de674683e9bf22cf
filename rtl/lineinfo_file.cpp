// The program's own executable as the line-information back trace reads it: a read-only handle.
#include "lineinfo_file.h"

#include "error_numbers.h"
#include "osapi.h"
#include "sysos.h"
#include "textrec.h"

namespace paramlab {

namespace {

HANDLE executable = INVALID_HANDLE_VALUE;

void fail_from_last_error() {
  ERRNO = static_cast<int32_t>(GetLastError());
  ERRNO2INOUTRES();
}

}  // namespace

bool EXECUTABLE_OPEN(const char* path) {
  executable = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  return executable != INVALID_HANDLE_VALUE;
}

int64_t EXECUTABLE_SIZE() {
  // A position whose low word is all ones is told from a failure by the error number.
  SetLastError(ERROR_SUCCESS);
  LONG high = 0;
  DWORD low = SetFilePointer(executable, 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return fail_from_last_error(), 0;
  LONG back = 0;
  if (SetFilePointer(executable, 0, &back, FILE_BEGIN) == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
    return fail_from_last_error(), 0;
  return (static_cast<int64_t>(high) << 32) | low;
}

void EXECUTABLE_SEEK(int64_t offset) {
  SetLastError(ERROR_SUCCESS);
  LONG high = static_cast<LONG>(offset >> 32);
  if (SetFilePointer(executable, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      GetLastError() != ERROR_SUCCESS)
    fail_from_last_error();
}

void EXECUTABLE_READ(void* buffer, int32_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    DWORD n = 0;
    if (!ReadFile(executable, p, static_cast<DWORD>(count), &n, nullptr)) return fail_from_last_error();
    if (n == 0) {
      INOUTRES = 100;  // the file ended before the bytes its size promised
      return;
    }
    p += n;
    count -= static_cast<int32_t>(n);
  }
}

void EXECUTABLE_CLOSE() {
  if (executable != INVALID_HANDLE_VALUE) CloseHandle(executable);
  executable = INVALID_HANDLE_VALUE;
}

bool EXECUTABLE_ISOPEN() { return executable != INVALID_HANDLE_VALUE; }

}  // namespace paramlab
