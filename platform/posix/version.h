// The Windows family that GetVersionExA reports, which a test may change.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// From now on GetVersionExA reports the family of platform_id: VER_PLATFORM_WIN32_NT (the start)
// or VER_PLATFORM_WIN32_WINDOWS, the older family without the wide-character functions.
void present_platform_family(DWORD platform_id);

}  // namespace posix_layer
