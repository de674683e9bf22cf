// The fstat of each standard descriptor as GetStdHandle found it, kept for the first questions about that handle.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace posix_layer {

// What fstat gave of a standard descriptor (0, 1 or 2) when GetStdHandle handed out its handle,
// kept for the first question about its kind (GetFileType) and the first about whether it is a
// terminal (GetConsoleMode and the console calls), so that start-up asks the system once per
// standard handle. Only the layer can change what a descriptor names, and its CloseHandle forgets
// what was kept.
struct StandardStat {
  mode_t mode;
  dev_t device;  // the device a character or block special file stands for
};
enum class StandardQuestion { kind, terminal };
void keep_standard_stat(int fd, const struct stat& st);
bool take_standard_stat(int fd, StandardQuestion question, StandardStat& taken);
void forget_standard_stat(int fd);

}  // namespace posix_layer
