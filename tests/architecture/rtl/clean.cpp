// Stands on the interface alone: none of these lines is a breach.
#include <cstdint>
#include <string>

#include "osapi.h"
#include "sysfile.h"

// Comments may speak of _WIN32 and <unistd.h>; only directives count.
#if PARAMLAB_WIN32_STYLE || defined(PARAMLAB_LINUX)
#endif
