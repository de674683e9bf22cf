// Each thread's stacks for its faults, set up as the thread starts: a fault in any thread, its
// stack running out included, reaches the exception filter as it does on the first one.
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <threads.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "process_ids.h"
#include "thread_faults.h"
#include "thread_list.h"

namespace posix_layer {

constinit thread_local ThreadStacks thread_stacks{};

namespace {

constexpr size_t signal_stack_size = 256 * 1024;
constexpr size_t spare_stack_size = 1024 * 1024;

// The kernel keeps this gap free below a growing stack (its stack guard gap, 256 pages, and a
// little more): an access in it is the stack running out.
constexpr uintptr_t stack_guard_gap = (256 + 16) * 4096;
// A stack without a size limit is taken to reach this far below its top (on a 32-bit processor, to
// the bottom of the address space: the sizes are reckoned in 64 bits).
constexpr uint64_t unlimited_stack = uint64_t{1} << 32;

// The first thread's stack: it grows down from the top the kernel set up, where it put the name
// of the executable, as far as the stack limit allows; below that lies the guard gap.
void first_thread_bounds(ThreadStacks& t, uintptr_t anchor) {
  uintptr_t top = getauxval(AT_EXECFN);
  if (top < anchor) top = anchor;
  top = (top | 4095) + 1;
  rlimit limit{};
  uint64_t size = unlimited_stack;
  if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size)
    size = limit.rlim_cur;
  t.stack_high = top;
  t.stack_low = top > size + stack_guard_gap ? static_cast<uintptr_t>(top - size - stack_guard_gap) : 0;
}

// A started thread's stack is the block its library gave it, the guard pages at its bottom included.
void started_thread_bounds(ThreadStacks& t, uintptr_t anchor) {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
  void* base = nullptr;
  size_t size = 0, guard = 0;
  const bool known = pthread_attr_getstack(&attributes, &base, &size) == 0 &&
                     pthread_attr_getguardsize(&attributes, &guard) == 0;
  pthread_attr_destroy(&attributes);
  const auto low = reinterpret_cast<uintptr_t>(base);
  if (!known || anchor < low || anchor - low >= size || low < guard) return;
  t.stack_low = low - guard;
  t.stack_high = low + size;
}

// A thread's fault stacks lie in one mapping of their own: a guard page, the signal stack, a guard
// page, the spare stack. Running off either stack meets its guard page, never another mapping.
constexpr size_t guard_size = 4096;
constexpr size_t fault_stacks_size = guard_size + signal_stack_size + guard_size + spare_stack_size;

// The first thread's fault stacks where no mapping can be had at start-up (an address-space limit
// as low as the program itself): smaller, but the first thread never runs without fault handling.
constexpr size_t fallback_signal_size = 32 * 1024;
constexpr size_t fallback_spare_size = 128 * 1024;
alignas(guard_size) char fallback_stacks[guard_size + fallback_signal_size + guard_size + fallback_spare_size];

// Puts the stacks of a block laid out as above into t, with its guard pages made inaccessible.
void take_fault_stacks(ThreadStacks& t, char* block, size_t signal_size, size_t spare_size) {
  mprotect(block, guard_size, PROT_NONE);
  mprotect(block + guard_size + signal_size, guard_size, PROT_NONE);
  t.spare_stack = block + guard_size + signal_size + guard_size;
  t.spare_size = spare_size;
  stack_t stack{};
  stack.ss_sp = block + guard_size;
  stack.ss_size = signal_size;
  if (sigaltstack(&stack, nullptr) == 0) t.signal_stack = stack.ss_sp;
}

// Gives a thread's stacks back when it ends.
struct ThreadStacksRelease {
  ~ThreadStacksRelease() {
    ThreadStacks& t = thread_stacks;
    if (t.signal_stack) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    if (t.stack_anchor) unlist_thread(thread_id());
    if (t.mapping) munmap(t.mapping, fault_stacks_size);
    if (t.exit_stack) munmap(static_cast<char*>(t.exit_stack) - guard_size, guard_size + t.exit_size);
    t = ThreadStacks{};
  }
};

}  // namespace

size_t fault_stacks_mapping_size() { return fault_stacks_size; }

void* map_fault_stacks() {
  void* block = mmap(nullptr, fault_stacks_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

void prepare_thread_faults(const void* anchor, void* stacks) {
  ThreadStacks& t = thread_stacks;
  if (t.stack_anchor) {
    if (stacks) munmap(stacks, fault_stacks_size);
    return;
  }
  thread_local ThreadStacksRelease release;
  (void)release;
  t.stack_anchor = reinterpret_cast<uintptr_t>(anchor);
  list_thread(thread_id());
  const bool first = process_id() == thread_id();
  // The first thread's stack is not one the thread library made (asking it would read /proc).
  if (first) {
    first_thread_bounds(t, t.stack_anchor);
  } else {
    started_thread_bounds(t, t.stack_anchor);
  }
  if (!stacks) stacks = map_fault_stacks();
  if (stacks) {
    t.mapping = stacks;
    take_fault_stacks(t, static_cast<char*>(stacks), signal_stack_size, spare_stack_size);
  } else if (first) {
    take_fault_stacks(t, fallback_stacks, fallback_signal_size, fallback_spare_size);
  }
}

namespace {

bool inside(uintptr_t p, const void* base, size_t size) {
  const auto b = reinterpret_cast<uintptr_t>(base);
  return b != 0 && p >= b && p - b < size;
}

// How far below a stack a frame may have moved the stack pointer and still be taken for that
// stack's running out.
constexpr uintptr_t frame_reach = uintptr_t{64} << 20;

// Whether a fault at address with sp ran off the bottom of the stack [base, base + size): an
// access below it while the stack pointer is on it, or a stack pointer a frame moved below it.
bool ran_off(const void* base, size_t size, uintptr_t address, uintptr_t sp) {
  const auto b = reinterpret_cast<uintptr_t>(base);
  if (b == 0) return false;
  if (inside(sp, base, size)) return address < b && b - address <= frame_reach;
  return sp < b && b - sp <= frame_reach;
}

// The stack after an overflow: larger than the spare one, so that an exit procedure with a large
// frame still has room; reserved only then, and its pages cost nothing until used.
constexpr size_t exit_stack_size = size_t{8} << 20;

void* map_exit_stack() {
  void* block = mmap(nullptr, guard_size + exit_stack_size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  mprotect(block, guard_size, PROT_NONE);
  return static_cast<char*>(block) + guard_size;
}

uintptr_t top_of(const void* base, size_t size) { return reinterpret_cast<uintptr_t>(base) + size - 8; }

}  // namespace

bool is_stack_overflow(uintptr_t address, uintptr_t sp) {
  const ThreadStacks& t = thread_stacks;
  // The stack the thread was moved to after an earlier fault ran out (its exit procedures or
  // its report went too deep); any other fault on it is that fault's own.
  if (t.resumed_on == 2 && (inside(sp, t.exit_stack, t.exit_size) || ran_off(t.exit_stack, t.exit_size, address, sp)))
    return ran_off(t.exit_stack, t.exit_size, address, sp);
  if (t.resumed_on != 0 &&
      (inside(sp, t.spare_stack, t.spare_size) || ran_off(t.spare_stack, t.spare_size, address, sp)))
    return ran_off(t.spare_stack, t.spare_size, address, sp);
  if (!t.stack_high) return false;
  // The stack pointer left the reservation at its bottom (a frame larger than the guard), by at
  // most the reservation's size: a stack pointer further off is no longer this stack's.
  const uintptr_t size = t.stack_high - t.stack_low;
  if (sp < t.stack_low) return t.stack_low - sp <= size;
  // Any access in the reservation that faults is in the part the stack may not grow into (its
  // guard), whatever the instruction: a push or a call at the stack pointer, a probe below it, or
  // the first store of a frame that lies above it (as unoptimised code makes them).
  return address >= t.stack_low && address < t.stack_high;
}

uintptr_t stack_to_resume_on(uintptr_t sp, bool overflow) {
  ThreadStacks& t = thread_stacks;
  if (!t.spare_stack) return 0;
  const bool on_a_stack = (t.stack_high && sp >= t.stack_low && sp < t.stack_high) ||
                          inside(sp, t.spare_stack, t.spare_size) || inside(sp, t.exit_stack, t.exit_size);
  if (!overflow && on_a_stack) return 0;
  // The first overflow goes on on the exit stack; one of the exit stack on the spare stack, so that
  // the frames the report walks stay; one of the spare stack, or a stack pointer that cannot be
  // trusted, on the top of the spare stack.
  if (overflow && t.resumed_on == 0) {
    if (!t.exit_stack) {
      t.exit_stack = map_exit_stack();
      t.exit_size = t.exit_stack ? exit_stack_size : 0;
    }
    if (t.exit_stack) {
      t.resumed_on = 2;
      return top_of(t.exit_stack, t.exit_size);
    }
  }
  t.resumed_on = 1;
  return top_of(t.spare_stack, t.spare_size);
}

}  // namespace posix_layer

// Every thread the program starts through pthread_create (std::thread included) begins here.
namespace {

struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
  void* stacks;  // the thread's fault stacks, mapped by the thread that starts it
};

void* start_thread(void* raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  // The mask came from the thread that started this one, which may have blocked everything.
  sigset_t deliverable;
  sigfillset(&deliverable);
  sigset_t keep = deliverable;
  posix_layer::keep_deliverable(keep);
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&keep, s) == 1) sigdelset(&deliverable, s);
  pthread_sigmask(SIG_UNBLOCK, &deliverable, nullptr);
  int anchor = 0;
  posix_layer::prepare_thread_faults(&anchor, start.stacks);
  return start.routine(start.argument);
}

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Unused in a fuzz build, which leaves pthread_create to its address checker (below).
[[maybe_unused]] int create_thread(CreateThread create, pthread_t* thread, const pthread_attr_t* attributes,
                                   void* (*routine)(void*), void* argument) {
  // A thread whose fault stacks cannot be had is not started: it would run without fault handling.
  void* stacks = posix_layer::map_fault_stacks();
  if (!stacks) return EAGAIN;
  auto* start = new (std::nothrow) ThreadStart{routine, argument, stacks};
  if (!start) {
    munmap(stacks, posix_layer::fault_stacks_mapping_size());
    return EAGAIN;
  }
  int result = create(thread, attributes, start_thread, start);
  if (result != 0) {
    munmap(stacks, posix_layer::fault_stacks_mapping_size());
    delete start;
  }
  return result;
}

// A thread of the C library's own threads interface (thrd_create): a thread of the system's
// threads whose routine returns an int, which its join reads back from the pointer.
struct ThreadsStart {
  thrd_start_t routine;
  void* argument;
};

[[maybe_unused]] void* start_threads_routine(void* raw) {
  ThreadsStart start = *static_cast<ThreadsStart*>(raw);
  delete static_cast<ThreadsStart*>(raw);
  return reinterpret_cast<void*>(static_cast<intptr_t>(start.routine(start.argument)));
}

[[maybe_unused]] int create_threads_thread(CreateThread create, thrd_t* thread, thrd_start_t routine, void* argument) {
  auto* start = new (std::nothrow) ThreadsStart{routine, argument};
  if (!start) return thrd_nomem;
  pthread_t made;
  const int result = create_thread(create, &made, nullptr, start_threads_routine, start);
  if (result != 0) {
    delete start;
    return result == ENOMEM || result == EAGAIN ? thrd_nomem : thrd_error;
  }
  *thread = made;
  return thrd_success;
}

}  // namespace

#if defined(PARAMLAB_WRAP_THREAD_CREATE)
// A static link: the linker sends every call of pthread_create and thrd_create here (--wrap).
extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                                     void* argument) {
  return create_thread(__real_pthread_create, thread, attributes, routine, argument);
}
extern "C" int __wrap_thrd_create(thrd_t* thread, thrd_start_t routine, void* argument) {
  return create_threads_thread(__real_pthread_create, thread, routine, argument);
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
// The system's thrd_create starts its thread without calling pthread_create.
extern "C" int thrd_create(thrd_t* thread, thrd_start_t routine, void* argument) noexcept {
  static const auto next = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));
  if (!next) return thrd_error;
  return create_threads_thread(next, thread, routine, argument);
}
#endif
