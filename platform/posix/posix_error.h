// The errno mapping every subsystem of the layer fails through, and the last error it sets.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// The Windows error number for an errno value (error.cpp holds the table).
DWORD windows_error(int error);

// Sets the calling thread's last error from errno; returns FALSE, the result of the failing call.
BOOL fail_from_errno();

// As fail_from_errno for a call on a named file: errno 2 becomes 3 when the directory that would
// hold the name is missing too.
BOOL fail_on_name(const char* name);

// Sets the calling thread's last error to code; returns FALSE.
BOOL fail_with(DWORD code);

}  // namespace posix_layer
