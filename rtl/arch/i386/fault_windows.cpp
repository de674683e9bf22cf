// The fault filter's processor part on i386: the registers of a context, and the caller of a faulting
// function that keeps no frame record of its own (the compiler leaves leaf functions without one),
// so that the report's backtrace still begins with that caller.
#include <cstring>

#include "arch/fault_callers.h"
#include "error_numbers.h"

namespace paramlab {

namespace {

// Where the exit after a stack overflow runs, its exit procedures and report: the stack that ran
// out has no room left. 8 MiB committed when the first overflow comes; below it a guard page,
// whose first touch raises an exception, and below that room for the system to raise it in
// (an exception is raised on the faulting thread's own stack), above one page never committed.
// The static spare stack where it cannot be had, and after the exit stack ran out in turn (its
// frames then stay for the report).
alignas(16) char spare_stack[512 * 1024];
constexpr size_t EXIT_STACK_SIZE = size_t{8} << 20;
constexpr size_t EXIT_STACK_GUARD = 64 * 1024;
char* exit_stack = nullptr;  // its lowest committed byte
bool on_exit_stack = false;  // a thread was moved there

char* exit_stack_top() {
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

bool inside(uintptr_t p, const char* base, size_t size) {
  const auto b = reinterpret_cast<uintptr_t>(base);
  return base && p >= b && p - b < size;
}

// The target of the direct call (0xE8 and a 32-bit displacement) that ends right before address.
bool direct_call_target(uintptr_t address, uintptr_t& target) {
  uint8_t call[5];
  if (address < 5 || !read_fault_memory(address - 5, call, sizeof call) || call[0] != 0xE8) return false;
  int32_t displacement;
  std::memcpy(&displacement, call + 1, 4);
  target = address + static_cast<uint32_t>(displacement);
  return true;
}

// The thread's own stack as its thread block records it: the bottom of its reservation and its top.
bool on_own_stack(uintptr_t esp) {
  uintptr_t top, bottom;
  asm("movl %%fs:4, %0" : "=r"(top));
  asm("movl %%fs:0xE0C, %0" : "=r"(bottom));
  return esp >= bottom && esp <= top;
}

// Whether esp lies near the bottom of the exit stack, where a thread was moved, or in the region
// below it: the exit stack ran out. (A large frame probes each page in order, so it meets the
// guard page too.)
bool ran_off_exit_stack(uintptr_t esp) {
  const auto base = reinterpret_cast<uintptr_t>(exit_stack);
  return on_exit_stack && esp < base + 4096 && esp >= base - EXIT_STACK_GUARD;
}

}  // namespace

uintptr_t CONTEXT_IP(const CONTEXT& context) { return context.Eip; }
uintptr_t CONTEXT_SP(const CONTEXT& context) { return context.Esp; }
void SET_CONTEXT_IP(CONTEXT& context, uintptr_t ip) { context.Eip = ip; }
uint16_t CONTEXT_STACK_SEGMENT(const CONTEXT& context) { return static_cast<uint16_t>(context.SegSs); }

uint32_t CONTEXT_SSE_STATUS(const CONTEXT& context) {
  // The extended registers are the processor's save area, MXCSR at byte 24.
  if ((context.ContextFlags & CONTEXT_EXTENDED_REGISTERS) != CONTEXT_EXTENDED_REGISTERS) return 0;
  uint32_t mxcsr;
  std::memcpy(&mxcsr, context.ExtendedRegisters + 24, sizeof mxcsr);
  return mxcsr;
}

void SET_CONTEXT_STACK_SEGMENT(CONTEXT& context, uint16_t segment) { context.SegSs = segment; }

uint16_t CURRENT_STACK_SEGMENT() {
  uint16_t ss;
  asm("movw %%ss, %0" : "=r"(ss));
  return ss;
}

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  const uintptr_t esp = context.Esp;
  if (ran_off_exit_stack(esp)) error = run_error::stack_overflow;
  const bool trusted = on_own_stack(esp) || inside(esp, spare_stack, sizeof spare_stack) ||
                       inside(esp, exit_stack, EXIT_STACK_SIZE);
  if (error == run_error::stack_overflow || !trusted) {
    // Its frames stay where they are; the report only reads them. A stack pointer on none of the
    // thread's stacks may not be writable: the thread goes on on the spare stack.
    note_fault_caller(level, nullptr, nullptr);
    char* top = error == run_error::stack_overflow && !on_exit_stack ? exit_stack_top() : nullptr;
    on_exit_stack = on_exit_stack || top != nullptr;
    context.Esp = reinterpret_cast<uintptr_t>(top ? top : spare_stack + sizeof spare_stack);
    return error;
  }
  // A function with a frame of its own keeps only its own data between the stack pointer and its
  // frame pointer. One without keeps its return address there, above at most its saved registers
  // and locals: the first word that returns from a direct call of a function starting at or before
  // the fault is taken for it. Every read goes through ReadProcessMemory, so none can fault.
  note_fault_caller(level, nullptr, nullptr);
  const uintptr_t ip = context.Eip;
  for (uintptr_t slot = context.Esp, k = 0; k < 64; slot += 4, ++k) {
    if (context.Ebp != 0 && slot >= context.Ebp) break;
    uint32_t word = 0;
    uintptr_t target = 0;
    if (!read_fault_memory(slot, &word, sizeof word)) break;
    if (direct_call_target(word, target) && target <= ip && ip - target < 0x10000) {
      note_fault_caller(level, reinterpret_cast<void*>(static_cast<uintptr_t>(context.Ebp)),
                        reinterpret_cast<void*>(static_cast<uintptr_t>(word)));
      return error;
    }
  }
  return error;
}

}  // namespace paramlab
