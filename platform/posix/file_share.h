// Share modes of files opened by name, held as open-file-description locks on marks past any data.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// Takes the share marks of an open of fd with the given access and share mode, after testing that
// no earlier open of the file, in any process, holds an access this one does not share or denies
// one it asks for (truncates: the open empties the file, and is tested as a writer too). False,
// with 32 as the last error, when one does. Only regular files take part. The marks are locks of
// fd's own open file description: they go when its last descriptor is closed.
bool take_share_lock(int fd, bool reads, bool writes, DWORD share_mode, bool truncates);

}  // namespace posix_layer
