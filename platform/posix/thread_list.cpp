// The list of the process's threads that have their fault handling: a fixed table of ids, changed
// with atomic operations only, so that a fault handler may read it while threads start and end.
#include "thread_list.h"

#include <atomic>

namespace posix_layer {

namespace {

// More threads than this at once are not listed: a failure then cannot stop them before its report.
constexpr size_t list_size = 1024;
std::atomic<pid_t> listed[list_size];

}  // namespace

void list_thread(pid_t tid) {
  for (std::atomic<pid_t>& slot : listed) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, tid)) return;
  }
}

void unlist_thread(pid_t tid) {
  for (std::atomic<pid_t>& slot : listed) {
    pid_t mine = tid;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

size_t listed_threads(pid_t* into, size_t capacity) {
  size_t n = 0;
  for (std::atomic<pid_t>& slot : listed) {
    const pid_t tid = slot.load();
    if (tid != 0 && n < capacity) into[n++] = tid;
  }
  return n;
}

}  // namespace posix_layer
