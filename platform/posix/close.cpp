// Closing a handle of any kind: what the subsystems keep of its descriptor goes with it.
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "handles.h"
#include "inject.h"
#include "posix_error.h"
#include "standard_stats.h"
#include "thread_list.h"

using namespace posix_layer;

// Emulates CloseHandle for file handles, and for thread handles and snapshots, which hold nothing;
// an interrupted close() has still closed. Nothing is left out.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (is_thread_object(hObject)) return TRUE;
  // A close that fails on Linux has still released the descriptor: so does a failure on request.
  DWORD injected = injected_error(Call::CloseHandle);
  int fd = fd_of(hObject);
  if (fd >= 0) {
    forget_console_input(fd);
    forget_standard_stat(fd);
  }
  if (close(fd) != 0 && errno != EINTR) return fail_from_errno();
  if (injected) return fail_with(injected);
  return TRUE;
}
