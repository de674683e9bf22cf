// The fault filter's processor part on x86-64 Linux: the caller of a faulting function that keeps
// no frame record of its own, so that the report's backtrace still begins with that caller (the
// registers of a context are in fault_context.cpp). Everything here runs in the signal handler: it
// reads memory only through ReadProcessMemory, allocates nothing and takes no lock.
#include <cstring>

#include "arch/fault_callers.h"

namespace paramlab {

namespace {

// The target of the direct call (0xE8 and a 32-bit displacement) that ends right before address.
bool direct_call_target(uintptr_t address, uintptr_t& target) {
  uint8_t call[5];
  if (address < 5 || !read_fault_memory(address - 5, call, sizeof call) || call[0] != 0xE8) return false;
  int32_t displacement;
  std::memcpy(&displacement, call + 1, 4);
  target = address + static_cast<uintptr_t>(static_cast<intptr_t>(displacement));
  return true;
}

}  // namespace

uint8_t PREPARE_FAULT_RESUME(uint8_t level, uint8_t error, CONTEXT& context) {
  // A function with a frame of its own keeps only its own data between the stack pointer and its
  // frame pointer. One without keeps its return address there, above at most its saved registers
  // and locals: the first word that returns from a direct call of a function starting at or before
  // the fault is taken for it. Every read goes through ReadProcessMemory, so none can fault (the
  // stack pointer of a stack that ran out may lie past its end). The unwinder is not asked: its
  // first use allocates, and it takes a lock that the interrupted code may hold.
  note_fault_caller(level, nullptr, nullptr);
  const uintptr_t ip = context.Rip;
  for (uintptr_t slot = context.Rsp, k = 0; k < 64; slot += 8, ++k) {
    if (context.Rbp != 0 && slot >= context.Rbp) break;
    uint64_t word = 0;
    uintptr_t target = 0;
    if (!read_fault_memory(slot, &word, sizeof word)) break;
    if (direct_call_target(word, target) && target <= ip && ip - target < 0x10000) {
      note_fault_caller(level, reinterpret_cast<void*>(context.Rbp), reinterpret_cast<void*>(word));
      return error;
    }
  }
  // After a stack overflow the Linux layer resumes the thread on a stack of its own, and tells
  // the overflow of that stack itself.
  return error;
}

}  // namespace paramlab
