// Each thread's stacks for its faults, set up as the thread starts: a fault in any thread, its
// stack running out included, reaches the exception filter as it does on the first one.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>

#include <cerrno>
#include <new>

#include "thread_faults.h"

namespace posix_layer {

constinit thread_local ThreadStacks thread_stacks{};

namespace {

constexpr size_t signal_stack_size = 256 * 1024;
constexpr size_t spare_stack_size = 1024 * 1024;

// Gives a thread's stacks back when it ends.
struct ThreadStacksRelease {
  ~ThreadStacksRelease() {
    ThreadStacks& t = thread_stacks;
    if (t.signal_stack) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
      munmap(t.signal_stack, signal_stack_size);
    }
    if (t.spare_stack) munmap(t.spare_stack, t.spare_size);
    t = ThreadStacks{};
  }
};

}  // namespace

void prepare_thread_faults(const void* anchor) {
  ThreadStacks& t = thread_stacks;
  if (t.stack_anchor) return;
  thread_local ThreadStacksRelease release;
  (void)release;
  t.stack_anchor = reinterpret_cast<uintptr_t>(anchor);
  void* spare = mmap(nullptr, spare_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (spare != MAP_FAILED) t.spare_stack = spare, t.spare_size = spare_stack_size;
  void* signal_stack = mmap(nullptr, signal_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (signal_stack == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = signal_stack;
  stack.ss_size = signal_stack_size;
  if (sigaltstack(&stack, nullptr) == 0) {
    t.signal_stack = signal_stack;
  } else {
    munmap(signal_stack, signal_stack_size);
  }
}

}  // namespace posix_layer

// Every thread the program starts through pthread_create (std::thread included) begins here.
namespace {

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
};

void* start_thread(void* raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  int anchor = 0;
  posix_layer::prepare_thread_faults(&anchor);
  return start.routine(start.argument);
}

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int create_thread(CreateThread create, pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                  void* argument) {
  auto* start = new (std::nothrow) ThreadStart{routine, argument};
  if (!start) return EAGAIN;
  int result = create(thread, attributes, start_thread, start);
  if (result != 0) delete start;
  return result;
}

}  // namespace

#if defined(PARAMLAB_WRAP_THREAD_CREATE)
// A static link: the linker sends every call of pthread_create here (--wrap).
extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                                     void* argument) {
  return create_thread(__real_pthread_create, thread, attributes, routine, argument);
}
#elif !defined(PARAMLAB_KEEP_THREAD_CREATE)
// A dynamic link: the executable's pthread_create comes first, for the libraries too; the
// system's (or a checker's in front of it) is the next one. A fuzz build keeps its own: its
// address checker is linked into the executable, and a pthread_create here would hide every
// thread from it (the next one is then the system's).
#include <dlfcn.h>
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
  static const auto next = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!next) return EAGAIN;
  return create_thread(next, thread, attributes, routine, argument);
}
#endif
