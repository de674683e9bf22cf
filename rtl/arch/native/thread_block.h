// A thread's runtime values in the compiler's own thread-local storage: every access is one
// thread-relative load, and the C library makes and releases each thread's copy.
#pragma once

namespace paramlab {

// The block lies in the executable itself (the runtime is a static library linked into it), so
// its offset from the thread pointer is fixed at link time. Said outright: with the default model
// the linker rewrites each access's "add" of that offset into an "lea", which sets no flags, and
// the address checks of the checked build then test flags the "add" no longer set.
extern constinit thread_local ThreadVars THREADVARS [[gnu::tls_model("local-exec")]];

[[gnu::always_inline]] inline ThreadVars& thread_vars() { return THREADVARS; }

}  // namespace paramlab
