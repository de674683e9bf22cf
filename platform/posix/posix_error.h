// Windows error numbers the layer reports, and the errno mapping every subsystem fails through.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// Numbers the public header does not name; lower case so that no Windows macro can collide.
namespace winerror {
constexpr DWORD gen_failure = 31;
constexpr DWORD file_exists = 80;
constexpr DWORD negative_seek = 131;
constexpr DWORD already_exists = 183;
constexpr DWORD invalid_flags = 1004;
}  // namespace winerror

// The Windows error number for an errno value (error.cpp holds the table).
DWORD windows_error(int error);

// Sets the calling thread's last error from errno; returns FALSE, the result of the failing call.
BOOL fail_from_errno();

// Sets the calling thread's last error to code; returns FALSE.
BOOL fail_with(DWORD code);

}  // namespace posix_layer
