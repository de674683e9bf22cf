// The threads that have their fault handling, listed as each starts, and the handles that name them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "posix_winapi.h"

namespace posix_layer {

// Lists and unlists the calling thread (its id); a full list leaves it out. Safe in a signal handler.
void list_thread(pid_t tid);
void unlist_thread(pid_t tid);
// Copies the listed ids into `into` (at most `capacity`), returns how many. Safe in a signal handler.
size_t listed_threads(pid_t* into, size_t capacity);

// A thread handle is tid * 4 + 1 and a thread snapshot 2: never a file handle's multiple of 4.
inline HANDLE thread_handle_of(pid_t tid) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<uint32_t>(tid) * 4u + 1u));
}
inline pid_t tid_of(HANDLE handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  return value % 4 == 1 && value <= 0xFFFFFFFFu ? static_cast<pid_t>(value / 4) : 0;
}
inline HANDLE thread_snapshot_handle() { return reinterpret_cast<HANDLE>(uintptr_t{2}); }
// Whether a handle names a thread or the snapshot, which hold nothing to close.
inline bool is_thread_object(HANDLE handle) { return tid_of(handle) != 0 || handle == thread_snapshot_handle(); }

}  // namespace posix_layer
