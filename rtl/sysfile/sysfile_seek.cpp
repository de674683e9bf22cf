// Positions of handles: 64 bits where the system has SetFilePointerEx, else SetFilePointer's 32.
#include "sysfile_seek.h"

#include <cstdint>

#include "osapi.h"
#include "sysfile.h"
#include "sysos.h"
#include "unicode/bound_function.h"

namespace paramlab {

decltype(&SetFilePointerEx) SETFILEPOINTEREX = nullptr;

namespace {

// Moves the position of H by distance from method's origin: the new position, or -1 after a
// failure, which has set ERRNO and INOUTRES.
int64_t move_position(uint32_t H, int64_t distance, DWORD method) {
  if (SETFILEPOINTEREX) {
    LARGE_INTEGER to, now;
    to.QuadPart = distance;
    if (!SETFILEPOINTEREX(os_handle(H), to, &now, method)) {
      fail_from_last_error();
      return -1;
    }
    return now.QuadPart;
  }
  // A distance beyond 32 bits is refused: its low 32 bits would name another position.
  if (distance < INT32_MIN || distance > INT32_MAX) {
    ERRNO() = ERROR_INVALID_PARAMETER;
    ERRNO2INOUTRES();
    return -1;
  }
  DWORD now = SetFilePointer(os_handle(H), static_cast<LONG>(distance), nullptr, method);
  if (now == INVALID_SET_FILE_POINTER) {
    fail_from_last_error();
    return -1;
  }
  return now;
}

}  // namespace

void DO_SEEK(uint32_t HANDLE, int64_t POS) { move_position(HANDLE, POS, FILE_BEGIN); }

void DO_SEEK_CURRENT(uint32_t HANDLE, int64_t POS) { move_position(HANDLE, POS, FILE_CURRENT); }

int64_t DO_SEEKEND(uint32_t HANDLE) { return move_position(HANDLE, 0, FILE_END); }

int64_t DO_FILEPOS(uint32_t HANDLE) {
  int64_t position = move_position(HANDLE, 0, FILE_CURRENT);
  return position < 0 ? 0 : position;
}

// A handle whose position cannot be read is not moved at all: there would be no way back.
int64_t DO_FILESIZE(uint32_t HANDLE) {
  int64_t position = move_position(HANDLE, 0, FILE_CURRENT);
  if (position < 0) return -1;
  int64_t size = DO_SEEKEND(HANDLE);
  if (size >= 0) DO_SEEK(HANDLE, position);
  return size;
}

void SETUPPROCVARS() {
  SETFILEPOINTEREX = nullptr;
  if (HMODULE kernel = LoadLibraryA("kernel32")) {
    SETFILEPOINTEREX = bound_function<decltype(&SetFilePointerEx)>(kernel, "SetFilePointerEx");
    FreeLibrary(kernel);
  }
}

}  // namespace paramlab
