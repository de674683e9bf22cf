// The runtime's per-thread values in one block a thread makes on first use: INOUTRES, ERRNO, the
// stack bounds, the clean-up frames and the five standard files.
#pragma once

#include <cstdint>

#include "textrec.h"

namespace paramlab {

// All zero is a thread's starting state: no result code, no error, no stack bounds (the stack
// check then passes), no clean-up frame, and standard files that are not open.
struct ThreadVars {
  uint16_t INOUTRES;  // the result code of the last text operation, 0 for success
  int32_t ERRNO;      // the system's last error number, fetched after a failed platform call
  uintptr_t STACKBOTTOM;
  uintptr_t STACKTOP;
  uintptr_t STACKLENGTH;
  int CLEANUPFRAMES;  // clean-up frames active on this thread (cleanup.h)
  void* CLEANUPBASE;  // the frame that holds the outermost of them
  TEXTREC INPUT;
  TEXTREC OUTPUT;
  TEXTREC ERROUTPUT;
  TEXTREC STDOUT;
  TEXTREC STDERR;
};

}  // namespace paramlab

// thread_vars(): the calling thread's block, made on its first use. The platform file names how a
// thread finds it (PARAMLAB_THREAD_BLOCK_HEADER in cmake/platforms/: the compiler's thread-local
// storage, or a system slot in the thread's own block); the build passes that file's name.
#include PARAMLAB_THREAD_BLOCK_H

namespace paramlab {

// Inline even in a program body built without inlining: every io_check of the body reads it, and
// the check then stays the body's own load and test instead of a call at each statement.
[[gnu::always_inline]] inline uint16_t& INOUTRES() { return thread_vars().INOUTRES; }
inline int32_t& ERRNO() { return thread_vars().ERRNO; }
inline uintptr_t& STACKTOP() { return thread_vars().STACKTOP; }
inline uintptr_t& STACKLENGTH() { return thread_vars().STACKLENGTH; }
inline uintptr_t& STACKBOTTOM() { return thread_vars().STACKBOTTOM; }
inline int& CLEANUPFRAMES() { return thread_vars().CLEANUPFRAMES; }
inline void*& CLEANUPBASE() { return thread_vars().CLEANUPBASE; }
inline TEXTREC& INPUT() { return thread_vars().INPUT; }
inline TEXTREC& OUTPUT() { return thread_vars().OUTPUT; }
inline TEXTREC& ERROUTPUT() { return thread_vars().ERROUTPUT; }
inline TEXTREC& STDOUT() { return thread_vars().STDOUT; }
inline TEXTREC& STDERR() { return thread_vars().STDERR; }

}  // namespace paramlab
