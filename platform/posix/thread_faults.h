// What the fault handling keeps for each thread: its signal stack, its spare stack, its own stack.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace posix_layer {

// Plain data, so that the fault handler reads it without setting anything up.
struct ThreadStacks {
  void* mapping;       // the mapping that holds both, null for the first thread's static fallback
  void* signal_stack;  // where the fault handler runs
  void* spare_stack;   // where the thread goes on after a fault that left it no stack
  size_t spare_size;
  void* exit_stack;  // where it goes on after its stack ran out: mapped then, null where it could not be
  size_t exit_size;
  int resumed_on;          // the stack the handler last moved the thread to: 0 none, 1 the spare, 2 the exit stack
  uintptr_t stack_anchor;  // an address inside the thread's stack; 0 until prepared
  // The thread's stack reservation: the lowest address it may grow to (its guard included) and
  // the address above its top. A fault below the stack pointer in it, or a stack pointer below
  // it, is the stack running out; the handler needs nothing else to tell, and reads no file.
  uintptr_t stack_low, stack_high;
};
extern constinit thread_local ThreadStacks thread_stacks;

// The signal that parks a thread SuspendThread stops (threads.cpp).
int park_signal();

// Takes out of set the signals a thread may never block: the fault signals, which would otherwise
// end the process without a report, and the parking signal, which would keep the thread from
// being stopped before a report (signal_mask.cpp).
void keep_deliverable(sigset_t& set);

// A fault has reached the filter in this process: what follows is its report, written perhaps with
// a lock of the layer's or the allocator's held by the interrupted code. Set once, never cleared.
extern std::atomic<bool> fault_taken;

// A mapping of a thread's fault stacks, each with a guard page below it; null when none can be had.
void* map_fault_stacks();
size_t fault_stacks_mapping_size();

// Gives the calling thread, once, its signal stack and its spare stack (from stacks, a mapping
// of map_fault_stacks, else mapped here; the first thread falls back to small static ones), and
// notes the bounds of the stack that holds anchor, an address inside it, as the stack whose
// running out is the thread's stack overflow. Every thread the program starts does this as it
// starts; the first thread when the filter is installed.
void prepare_thread_faults(const void* anchor, void* stacks = nullptr);

// Whether a fault at address, met with the stack pointer sp, is the calling thread's stack running
// out, or the stack it was moved to after an earlier fault running out. Safe in a signal handler.
bool is_stack_overflow(uintptr_t address, uintptr_t sp);

// The stack pointer the calling thread goes on at after a fault met with sp, or 0 to go on where it
// is: a thread whose stack ran out, whose stack pointer lies outside every stack it has (it cannot
// be trusted to be writable), or whose stack is not known goes on on a stack that has room. Safe
// in a signal handler; maps the exit stack at the first overflow.
uintptr_t stack_to_resume_on(uintptr_t sp, bool overflow);

}  // namespace posix_layer
