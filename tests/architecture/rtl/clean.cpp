// Stands on the interface alone: none of these lines is a breach.
#include <cstdint>
#include <string>

#include "osapi.h"
#include "sysfile.h"

// Comments may speak of _WIN32 and <unistd.h>; only directives count.
#if PARAMLAB_WIN32_STYLE || defined(PARAMLAB_LINUX)
#endif

// Nor do names that only contain a processor's: __SSE2__ in a comment, PARAMLAB_X86_64, MY__i386__.
#if defined(PARAMLAB_X86_64) || MY__i386__
#endif
