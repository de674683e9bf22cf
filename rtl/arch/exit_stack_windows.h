// The stacks a Windows thread goes on with after a fault, shared by both Windows processors' fault
// parts: the exit stack made at the first stack overflow and the static spare stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "osapi.h"

namespace paramlab::fault_stacks {

// Where the exit after a stack overflow runs, its exit procedures and report: the stack that ran
// out has no room left. 8 MiB committed when the first overflow comes; below it a guard page,
// whose first touch raises an exception, and below that room for the system to raise it in
// (an exception is raised on the faulting thread's own stack), above one page never committed.
// The static spare stack where it cannot be had, and after the exit stack ran out in turn (its
// frames then stay for the report).
alignas(16) inline char spare_stack[512 * 1024];
constexpr size_t EXIT_STACK_SIZE = size_t{8} << 20;
constexpr size_t EXIT_STACK_GUARD = 64 * 1024;
inline char* exit_stack = nullptr;  // its lowest committed byte
inline bool on_exit_stack = false;  // a thread was moved there

inline char* exit_stack_top() {
  if (!exit_stack) {
    auto* region = static_cast<char*>(
        VirtualAlloc(nullptr, EXIT_STACK_GUARD + EXIT_STACK_SIZE, MEM_RESERVE, PAGE_NOACCESS));
    constexpr size_t page = 4096;
    if (region && VirtualAlloc(region + page, EXIT_STACK_GUARD - 2 * page, MEM_COMMIT, PAGE_READWRITE) &&
        VirtualAlloc(region + EXIT_STACK_GUARD - page, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD) &&
        VirtualAlloc(region + EXIT_STACK_GUARD, EXIT_STACK_SIZE, MEM_COMMIT, PAGE_READWRITE))
      exit_stack = region + EXIT_STACK_GUARD;
  }
  return exit_stack ? exit_stack + EXIT_STACK_SIZE : nullptr;
}

inline bool inside(uintptr_t p, const char* base, size_t size) {
  const auto b = reinterpret_cast<uintptr_t>(base);
  return base && p >= b && p - b < size;
}

// Whether the stack pointer lies near the bottom of the exit stack, where a thread was moved, or
// in the region below it: the exit stack ran out. (A large frame probes each page in order, so it
// meets the guard page too.)
inline bool ran_off_exit_stack(uintptr_t sp) {
  const auto base = reinterpret_cast<uintptr_t>(exit_stack);
  return on_exit_stack && sp < base + 4096 && sp >= base - EXIT_STACK_GUARD;
}

}  // namespace paramlab::fault_stacks
