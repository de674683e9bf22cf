// The fstat of each standard descriptor as GetStdHandle found it, kept for the first questions about that handle.
#include "standard_stats.h"

#include <atomic>

namespace {

// Per standard descriptor: what was kept, and for which questions it still stands.
struct Kept {
  std::atomic<mode_t> mode{0};
  std::atomic<dev_t> device{0};
  std::atomic<bool> for_kind{false};
  std::atomic<bool> for_terminal{false};
};
Kept kept_stats[3];

}  // namespace

namespace posix_layer {

void keep_standard_stat(int fd, const struct stat& st) {
  if (fd < 0 || fd > 2) return;
  kept_stats[fd].mode.store(st.st_mode);
  kept_stats[fd].device.store(st.st_rdev);
  kept_stats[fd].for_kind.store(true);
  kept_stats[fd].for_terminal.store(true);
}

bool take_standard_stat(int fd, StandardQuestion question, StandardStat& taken) {
  if (fd < 0 || fd > 2) return false;
  Kept& kept = kept_stats[fd];
  if (!(question == StandardQuestion::kind ? kept.for_kind : kept.for_terminal).exchange(false)) return false;
  taken = {kept.mode.load(), kept.device.load()};
  return true;
}

void forget_standard_stat(int fd) {
  if (fd < 0 || fd > 2) return;
  kept_stats[fd].for_kind.store(false);
  kept_stats[fd].for_terminal.store(false);
}

}  // namespace posix_layer
