// What the fault handling keeps for each thread: its signal stack, its spare stack, its own stack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix_layer {

// Plain data, so that the fault handler reads it without setting anything up.
struct ThreadStacks {
  void* signal_stack;  // where the fault handler runs
  void* spare_stack;   // where the thread goes on after its stack ran out
  size_t spare_size;
  uintptr_t stack_anchor;  // an address inside the thread's stack; 0 until prepared
};
extern constinit thread_local ThreadStacks thread_stacks;

// Gives the calling thread, once, its signal stack and its spare stack, and notes anchor, an
// address inside its stack, as the stack whose running out is the thread's stack overflow. Every
// thread the program starts does this as it starts; the first thread when the filter is installed.
void prepare_thread_faults(const void* anchor);

}  // namespace posix_layer
