// A thread's runtime values on 64-bit Windows: a pointer in one system TLS slot, read straight from
// the thread's own block (the gs segment); a thread's first use makes its copy.
#pragma once

#include <cstdint>

namespace paramlab {

// Where the thread block holds its first TLS slots, a pointer each.
constexpr uint32_t TLS_SLOTS_AT = 0x1480;

// The word at offset at of the thread's own block.
inline void* READ_THREAD_BLOCK(uint32_t at) {
  void* value;
  asm volatile("movq %%gs:(%1), %0" : "=r"(value) : "r"(static_cast<uintptr_t>(at)));
  return value;
}

// The offset of the slot's pointer in the thread block, 0 while it is not known to lie there.
extern uint32_t THREADVARS_AT;
// The calling thread's block after the fast way found none: made here on its first use.
ThreadVars& MAKE_THREADVARS();
// The blocks that threads made and have not released at their exit.
int32_t LIVE_THREADVARS();

[[gnu::always_inline]] inline ThreadVars& thread_vars() {
  ThreadVars* vars = nullptr;
  const uint32_t at = THREADVARS_AT;
  if (__builtin_expect(at != 0, 1)) asm("movq %%gs:(%1), %0" : "=r"(vars) : "r"(static_cast<uintptr_t>(at)));
  if (__builtin_expect(vars != nullptr, 1)) return *vars;
  return MAKE_THREADVARS();
}

}  // namespace paramlab
