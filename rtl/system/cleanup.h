// Clean-up frames: scopes whose temporaries are released when a run-time error unwinds through them.
#pragma once

#include "errors.h"

namespace paramlab {

// The exception a run-time error raises; it carries no object, only the error state already recorded.
struct RunErrorUnwind {};

// Runs body inside a clean-up frame. Its temporaries are released as the error unwinds; when this is
// the outermost frame, the program ends through DOUNHANDLEDEXCEPTION, otherwise the error goes on.
// Always inlined, so that the frame it records is the frame of the routine that uses it.
template <class Body>
[[gnu::always_inline]] inline void with_cleanup_frame(Body&& body) {
  if (CLEANUPFRAMES()++ == 0) CLEANUPBASE() = __builtin_frame_address(0);
  try {
    body();
  } catch (...) {
    if (--CLEANUPFRAMES() == 0) DOUNHANDLEDEXCEPTION();
    throw;
  }
  --CLEANUPFRAMES();
}

// Runs body inside a clean-up frame that catches everything: an error ends the body quietly and is
// discarded, which clears ERRORADDR. Returns false when the body was ended that way.
template <class Body>
[[gnu::always_inline]] inline bool with_catching_frame(Body&& body) {
  if (CLEANUPFRAMES()++ == 0) CLEANUPBASE() = __builtin_frame_address(0);
  try {
    body();
  } catch (...) {
    --CLEANUPFRAMES();
    ERRORADDR = nullptr;
    return false;
  }
  --CLEANUPFRAMES();
  return true;
}

}  // namespace paramlab
