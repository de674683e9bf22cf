// What the fault handling keeps for each thread: its signal stack, its spare stack, its own stack.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace posix_layer {

// Plain data, so that the fault handler reads it without setting anything up.
struct ThreadStacks {
  void* mapping;       // the mapping that holds both, null for the first thread's static fallback
  void* signal_stack;  // where the fault handler runs
  void* spare_stack;   // where the thread goes on after its stack ran out
  size_t spare_size;
  uintptr_t stack_anchor;  // an address inside the thread's stack; 0 until prepared
  // The thread's stack reservation: the lowest address it may grow to (its guard included) and
  // the address above its top. A fault below the stack pointer in it, or a stack pointer below
  // it, is the stack running out; the handler needs nothing else to tell, and reads no file.
  uintptr_t stack_low, stack_high;
};
extern constinit thread_local ThreadStacks thread_stacks;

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
// out. Safe in a signal handler.
bool is_stack_overflow(uintptr_t address, uintptr_t sp);

}  // namespace posix_layer
