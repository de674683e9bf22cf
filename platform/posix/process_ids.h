// The process's id and the calling thread's, each asked of the system once.
#pragma once

#include <sys/types.h>

namespace posix_layer {

// Kept after the first call; the child of a fork asks again.
pid_t process_id();
pid_t thread_id();

}  // namespace posix_layer
