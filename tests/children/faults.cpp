// A child program for tests of hardware faults, written against the public header alone: its first
// argument picks the fault. It first names where its procedures start, then faults.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#include <threads.h>
#else
#include <windows.h>
#endif

#include "paramlab.h"

using namespace paramlab;

namespace {

void say_procedure(const char* name, void (*procedure)()) {
  TEXTREC& out = get_output();
  write_text_shortstr(0, out, name);
  io_check();
  write_text_uint(1, out, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(procedure)));
  io_check();
  writeln_end(out);
  io_check();
}

volatile int32_t zero = 0;
volatile double zero_point_zero = 0.0;
int32_t* volatile nowhere = nullptr;

// Each fault sits in a small procedure of its own, called from another. The faults are the point,
// so the checked build's own checks stay out of them: the processor must meet each one.
#define FAULTING [[gnu::noinline, gnu::no_sanitize("address", "undefined")]]
#if defined(__aarch64__)
// 64-bit ARM does not fault on it: the compiler's check of the divisor, which the runtime's build
// flags ask for, stands in for the processor and must stay.
[[gnu::noinline]] void divide() { zero = 100 / zero; }
#else
FAULTING void divide() { zero = 100 / zero; }
#endif
[[gnu::noinline]] void divide_caller() { divide(); }
FAULTING void divide_float() { zero_point_zero = 1.0 / zero_point_zero; }
[[gnu::noinline]] void divide_float_caller() { divide_float(); }
FAULTING void write_null() { *nowhere = 1; }
[[gnu::noinline]] void write_null_caller() { write_null(); }
FAULTING void illegal() {
  zero = 1;
#if defined(__aarch64__)
  asm volatile("udf #0");
#else
  asm volatile("ud2");
#endif
}
[[gnu::noinline]] void illegal_caller() { illegal(); }
FAULTING void recurse(int32_t depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (zero == 0) recurse(depth + 1);  // always: zero stays 0
  frame[1] = frame[0];
}
[[gnu::noinline]] void recurse_caller() { recurse(0); }
// Each frame larger than the gap the system keeps free below a stack: the stack pointer jumps past
// the stack's end instead of running into its guard.
FAULTING void recurse_big(int32_t depth) {
  volatile char frame[2 << 20];
  frame[0] = static_cast<char>(depth);
  if (zero == 0) recurse_big(depth + 1);
  frame[1] = frame[0];
}
[[gnu::noinline]] void recurse_big_caller() { recurse_big(0); }
// Built without optimisation, as a body with the default flags is: the first store of each frame
// lies above the stack pointer, and is what meets the end of the stack.
[[gnu::noinline, gnu::optimize("O0"), gnu::no_sanitize("address", "undefined")]] void recurse_unoptimised(
    int32_t depth) {
  volatile char frame[2000];
  frame[16] = static_cast<char>(depth);
  if (zero == 0) recurse_unoptimised(depth + 1);
  frame[17] = frame[16];
}
[[gnu::noinline]] void recurse_unoptimised_caller() { recurse_unoptimised(0); }

// A stack overflow whose exit procedure needs a large frame (2 MiB), or recurses until its own
// stack runs out: the exit after the overflow has a stack of its own.
void say_exit_procedure() {
  write_text_shortstr(0, get_output(), "exit procedure");
  writeln_end(get_output());
}
FAULTING void large_frame_exit_procedure() {
  say_exit_procedure();
  volatile char frame[2 << 20];
  frame[0] = 1;
  frame[sizeof frame - 1] = frame[0];
}
FAULTING void recurse_in_exit(int32_t depth) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (zero == 0) recurse_in_exit(depth + 1);
  frame[1] = frame[0];
}
void recursing_exit_procedure() {
  say_exit_procedure();
  recurse_in_exit(0);
}
[[gnu::noinline]] void overflow_with_a_large_exit() {
  EXITPROC = large_frame_exit_procedure;
  recurse_caller();
}
[[gnu::noinline]] void overflow_with_a_recursing_exit() {
  EXITPROC = recursing_exit_procedure;
  recurse_caller();
}

#if defined(__x86_64__)
// The frame pointer overwritten with a code address, then leave and ret: the stack pointer lands
// in the code, readable but not writable, and the return goes nowhere.
FAULTING void smash_frame() {
  asm volatile("movq %0, %%rbp\n\tleave\n\tret" : : "r"(reinterpret_cast<uintptr_t>(&say_procedure)) : "memory");
}
[[gnu::noinline]] void smash_frame_caller() { smash_frame(); }
#endif
#if !defined(__aarch64__)
// An instruction only the system may run (on 64-bit ARM such an instruction is an undefined one).
FAULTING void privileged() {
  zero = 1;
  asm volatile("hlt");
}
[[gnu::noinline]] void privileged_caller() { privileged(); }
#endif

#if !defined(__aarch64__)
// A write through nil with the direction flag set (string instructions run downward), and one with
// the alignment-check flag set: the report must run with neither.
FAULTING void direction() { asm volatile("std\n\trep stosb" : : "D"(nowhere), "c"(16), "a"(0) : "memory", "cc"); }
[[gnu::noinline]] void direction_caller() { direction(); }
FAULTING void alignment_check() {
#if defined(__x86_64__)
  asm volatile("pushfq\n\torq $0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc");
#else
  asm volatile("pushfl\n\torl $0x40000, (%%esp)\n\tpopfl" : : : "memory", "cc");
#endif
  *nowhere = 1;
}
[[gnu::noinline]] void alignment_caller() { alignment_check(); }
#endif

#if !defined(_WIN32)
// Threads the runtime did not set up as usual: one that blocks every signal before it faults, one
// started by a thread that blocked every signal (as a program that takes its signals with sigwait
// does), and one of the C library's own threads interface whose stack runs out.
void block_every_signal() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}
[[gnu::noinline]] void blocked_thread_null() {
  std::thread([] {
    block_every_signal();
    write_null_caller();
  }).join();
}
[[gnu::noinline]] void blocked_starter_null() {
  block_every_signal();
  std::thread(write_null_caller).join();
}
int threads_recursion(void*) {
  recurse_caller();
  return 0;
}
[[gnu::noinline]] void thrd_recursion() {
  thrd_t thread;
  if (thrd_create(&thread, threads_recursion, nullptr) != thrd_success) return;
  thrd_join(thread, nullptr);
}
#endif

// The same faults in a second thread, which the body waits for.
[[gnu::noinline]] void thread_null() { std::thread(write_null_caller).join(); }
[[gnu::noinline]] void thread_recursion() { std::thread(recurse_caller).join(); }

[[gnu::noinline]] void range_error_caller();

// Two threads that write through nil at the same moment: one report, of one of them.
std::atomic<int> waiting{0};
[[gnu::noinline]] void null_when_both_wait() {
  waiting.fetch_add(1);
  while (waiting.load() < 2) {}
  write_null_caller();
}
[[gnu::noinline]] void two_threads_null() {
  std::thread first(null_when_both_wait), second(null_when_both_wait);
  first.join();
  second.join();
}

// A thread that faults while the main thread runs its exit after a range error (an exit
// procedure starts it) or writes that error's report (its formatter does): the range error took
// the failure first, its report comes whole, and the fault's thread waits.
void fault_in_another_thread_meanwhile() {
  std::thread(write_null_caller).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}
void exit_procedure_with_a_fault() {
  write_text_shortstr(0, get_output(), "exit procedure");
  writeln_end(get_output());
  fault_in_another_thread_meanwhile();
}
[[gnu::noinline]] void fault_during_exit() {
  EXITPROC = exit_procedure_with_a_fault;
  range_error_caller();
}
TBACKTRACESTRFUNC usual_formatter = nullptr;
ShortString formatter_with_a_fault(void* address) {
  static bool once = false;
  if (!once) {
    once = true;
    fault_in_another_thread_meanwhile();
  }
  return usual_formatter(address);
}
[[gnu::noinline]] void fault_during_report() {
  usual_formatter = BACKTRACESTRFUNC;
  BACKTRACESTRFUNC = formatter_with_a_fault;
  range_error_caller();
}

// A procedure without a frame record of its own (its unwind table says so): it writes through the
// null pointer it is given.
extern "C" void write_frameless(int32_t*);
#if defined(__x86_64__) && defined(_WIN32)
asm(R"(
    .text
    .def write_frameless; .scl 2; .type 32; .endef
write_frameless:
    movl $1, (%rcx)
    ret
)");
#elif defined(__i386__) && defined(_WIN32)
asm(R"(
    .text
    .def _write_frameless; .scl 2; .type 32; .endef
_write_frameless:
    movl 4(%esp), %eax
    movl $1, (%eax)
    ret
)");
#elif defined(__x86_64__)
asm(R"(
    .text
    .type write_frameless, @function
write_frameless:
    .cfi_startproc
    movl $1, (%rdi)
    ret
    .cfi_endproc
    .size write_frameless, .-write_frameless
)");
#elif defined(__i386__)
asm(R"(
    .text
    .type write_frameless, @function
write_frameless:
    .cfi_startproc
    movl 4(%esp), %eax
    movl $1, (%eax)
    ret
    .cfi_endproc
    .size write_frameless, .-write_frameless
)");
#else
asm(R"(
    .text
    .type write_frameless, %function
write_frameless:
    .cfi_startproc
    mov w1, #1
    str w1, [x0]
    ret
    .cfi_endproc
    .size write_frameless, .-write_frameless
)");
#endif
[[gnu::noinline]] void frameless_caller() { write_frameless(nowhere); }

#if defined(_WIN32)
// The exception of a stack that ran out, raised while the stack still has room: the filter's path
// of a stack overflow (the exit on a stack of its own, the report of the frames), where the system
// cannot deliver the real one.
FAULTING void raise_overflow() { RaiseException(STATUS_STACK_OVERFLOW, 0, 0, nullptr); }
[[gnu::noinline]] void raise_overflow_caller() { raise_overflow(); }
#endif

// A second thread that only waits: while it runs, the allocator takes its lock for each call.
void start_idle_thread() {
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
}

#if defined(_WIN32)
// A second thread that takes the lock of every heap of the process and keeps it; then the main
// thread writes through nil. Whatever of the report takes a heap's lock waits for ever.
std::atomic<bool> heaps_locked{false};
[[gnu::noinline]] void null_with_the_heaps_locked() {
  std::thread([] {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    for (DWORD i = 0; i < count && i < 64; ++i) HeapLock(heaps[i]);
    heaps_locked = true;
    for (;;) Sleep(INFINITE);
  }).detach();
  while (!heaps_locked) Sleep(1);
  write_null_caller();
}
#endif

// Breaks the C library allocator's list of small free blocks (a use after free, as a program's
// bug would), so that the allocation that takes from it faults inside the allocator, which holds
// its lock by then when a second thread runs.
void* volatile blocks[9];
FAULTING void break_the_heap() {
  for (void* volatile& b : blocks) b = std::malloc(24);
  for (void* volatile& b : blocks) std::free(b);
  auto* first = static_cast<uintptr_t*>(blocks[8]);
  // The list's next block at an address that passes the allocator's alignment check (the block's
  // data, two words past its start, aligned to 16) and faults when its link is read: 0x10 with
  // 64-bit words, 0x18 with 32-bit ones.
  const uintptr_t next = 0x20 - 2 * sizeof(size_t);
  *first = (reinterpret_cast<uintptr_t>(first) >> 12) ^ next;
  for (void* volatile& b : blocks) b = std::malloc(24);        // the thread's own cache first, then the list
}
[[gnu::noinline]] void heap_caller() { break_the_heap(); }
[[gnu::noinline]] void heap_with_a_thread() {
  start_idle_thread();
  heap_caller();
}

// Each level allocates a block too large for the thread's own cache and gives it back: the
// allocator's call reaches further down the stack than a level's frame, so the stack runs out
// inside the allocator, with its lock held.
FAULTING void recurse_allocating(int32_t depth) {
  blocks[0] = std::malloc(2048 + static_cast<size_t>(depth % 32) * 16);
  std::free(blocks[0]);
  if (zero == 0) recurse_allocating(depth + 1);
  zero = depth;
}
[[gnu::noinline]] void recurse_allocating_caller() { recurse_allocating(0); }
[[gnu::noinline]] void allocating_with_a_thread() {
  start_idle_thread();
  recurse_allocating_caller();
}

// The program's own hooks that fault: a back-trace formatter, and an error procedure, which says
// so each time it is called.
FAULTING ShortString faulting_formatter(void*) {
  *nowhere = 1;
  return ShortString();
}
FAULTING void faulting_error_procedure(int32_t, void*, void*) {
  write_text_shortstr(0, get_output(), "error procedure");
  io_check();
  writeln_end(get_output());
  io_check();
  *nowhere = 1;
}
[[gnu::noinline]] void range_error_caller() { range_error(); }
[[gnu::noinline]] void formatter_faults() {
  BACKTRACESTRFUNC = faulting_formatter;
  range_error_caller();
}
[[gnu::noinline]] void error_procedure_faults() {
  ERRORPROC = faulting_error_procedure;
  range_error_caller();
}

// Takes every descriptor the process may still open (the test lowers the limit), by opening the
// program's own file again and again, then overflows the stack.
FILEREC held_files[64];
[[gnu::noinline]] void recurse_with_no_descriptor() {
  for (FILEREC& f : held_files) {
    ASSIGN(f, ARGV[0]);
    RESET(f, 1);
    if (INOUTRES() != 0) break;
  }
  INOUTRES() = 0;
  recurse_caller();
}

struct Case {
  const char* name;
  void (*procedure)();        // where the fault lies
  void (*caller)();           // what calls it; the body calls this
  void (*start)() = nullptr;  // what the body calls instead, where that is not the caller
};

const Case cases[] = {
    {"divide", divide, divide_caller},
    {"float", divide_float, divide_float_caller},
    {"null", write_null, write_null_caller},
    {"illegal", illegal, illegal_caller},
    {"recursion", reinterpret_cast<void (*)()>(recurse), recurse_caller},
    {"big_frames", reinterpret_cast<void (*)()>(recurse_big), recurse_big_caller},
    {"unoptimised_recursion", reinterpret_cast<void (*)()>(recurse_unoptimised), recurse_unoptimised_caller},
    {"overflow_large_exit", reinterpret_cast<void (*)()>(recurse), recurse_caller, overflow_with_a_large_exit},
    {"overflow_recursing_exit", reinterpret_cast<void (*)()>(recurse), recurse_caller, overflow_with_a_recursing_exit},
#if defined(__x86_64__)
    {"smashed_frame", smash_frame, smash_frame_caller},
#endif
#if !defined(__aarch64__)
    {"privileged", privileged, privileged_caller},
    {"direction", direction, direction_caller},
    {"alignment", alignment_check, alignment_caller},
#endif
    {"no_descriptor", reinterpret_cast<void (*)()>(recurse), recurse_caller, recurse_with_no_descriptor},
    {"heap", break_the_heap, heap_caller},
    {"heap_thread", break_the_heap, heap_caller, heap_with_a_thread},
    {"allocating_thread", reinterpret_cast<void (*)()>(recurse_allocating), recurse_allocating_caller,
     allocating_with_a_thread},
    {"formatter", range_error_caller, formatter_faults},
    {"error_procedure", range_error_caller, error_procedure_faults},
    {"thread_null", write_null, write_null_caller, thread_null},
    {"thread_recursion", reinterpret_cast<void (*)()>(recurse), recurse_caller, thread_recursion},
    {"two_threads_null", write_null, write_null_caller, two_threads_null},
#if !defined(_WIN32)
    {"blocked_thread_null", write_null, write_null_caller, blocked_thread_null},
    {"blocked_starter_null", write_null, write_null_caller, blocked_starter_null},
    {"thrd_recursion", reinterpret_cast<void (*)()>(recurse), recurse_caller, thrd_recursion},
#else
    {"heap_locked", write_null, write_null_caller, null_with_the_heaps_locked},
#endif
#if defined(_WIN32)
    {"raised_overflow", raise_overflow, raise_overflow_caller},
#endif
    {"fault_during_exit", range_error_caller, fault_during_exit},
    {"fault_during_report", range_error_caller, fault_during_report},
    {"frameless", reinterpret_cast<void (*)()>(write_frameless), frameless_caller},
};

}  // namespace

extern "C" void program_main() {
  initialize_units();
  for (const Case& c : cases) {
    if (ARGC < 2 || std::strcmp(ARGV[1], c.name) != 0) continue;
    // "quiet" after the case: nothing before the fault, whose report is then the first output.
    if (ARGC < 3 || std::strcmp(ARGV[2], "quiet") != 0) {
      say_procedure("procedure ", c.procedure);
      say_procedure("caller ", c.caller);
    }
    (c.start ? c.start : c.caller)();
  }
  write_text_shortstr(0, get_output(), "no fault");
  io_check();
  writeln_end(get_output());
  io_check();
  DO_EXIT();
}
