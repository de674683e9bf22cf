// The program's signal masks never block the fault signals: pthread_sigmask and sigprocmask pass
// through here, and every thread the layer starts begins with them deliverable.
#include <signal.h>

#include "thread_faults.h"

namespace posix_layer {

void keep_deliverable(sigset_t& set) {
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&set, s);
  sigdelset(&set, park_signal());
}

}  // namespace posix_layer

namespace {

using SetMask = int (*)(int, const sigset_t*, sigset_t*);

// Blocking keeps the fault signals out of the set; unblocking and asking pass as they are.
// Unused in a fuzz build, which keeps its address checker's wrappers.
[[maybe_unused]] int set_mask(SetMask next, int how, const sigset_t* set, sigset_t* old) {
  if (!set || how == SIG_UNBLOCK) return next(how, set, old);
  sigset_t kept = *set;
  posix_layer::keep_deliverable(kept);
  return next(how, &kept, old);
}

}  // namespace

#if defined(PARAMLAB_WRAP_THREAD_CREATE)
// A static link: the linker sends every call here (--wrap).
extern "C" int __real_pthread_sigmask(int, const sigset_t*, sigset_t*);
extern "C" int __real_sigprocmask(int, const sigset_t*, sigset_t*);
extern "C" int __wrap_pthread_sigmask(int how, const sigset_t* set, sigset_t* old) {
  return set_mask(__real_pthread_sigmask, how, set, old);
}
extern "C" int __wrap_sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  return set_mask(__real_sigprocmask, how, set, old);
}
#elif !defined(PARAMLAB_KEEP_THREAD_CREATE)
// A dynamic link: the executable's functions come first, for the libraries too. A fuzz build keeps
// its address checker's, which is linked into the executable.
#include <dlfcn.h>
extern "C" int pthread_sigmask(int how, const sigset_t* set, sigset_t* old) noexcept {
  static const auto next = reinterpret_cast<SetMask>(dlsym(RTLD_NEXT, "pthread_sigmask"));
  return next ? set_mask(next, how, set, old) : -1;
}
extern "C" int sigprocmask(int how, const sigset_t* set, sigset_t* old) noexcept {
  static const auto next = reinterpret_cast<SetMask>(dlsym(RTLD_NEXT, "sigprocmask"));
  return next ? set_mask(next, how, set, old) : -1;
}
#endif
