// Faults: installing and removing the unhandled-exception filter; turning fault signals into exceptions for it comes later, with the signal handlers.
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
