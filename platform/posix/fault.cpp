// Faults: the unhandled-exception filter the runtime installs, held where a signal handler can read it.
#include <atomic>

#include "posix_winapi.h"

namespace {

// Atomic, so that a signal handler may read it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> exception_filter{nullptr};

}  // namespace

// Emulates SetUnhandledExceptionFilter: installs the filter (null removes it) and returns the one
// before. Leaves out calling it: that is the fault handlers' part.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  return exception_filter.exchange(lpTopLevelExceptionFilter);
}
