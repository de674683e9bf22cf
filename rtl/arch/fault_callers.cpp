// The table of the callers that the processor parts find for faulting functions without a frame record of their own.
#include "arch/fault_callers.h"

namespace paramlab {

namespace {

// The caller of each pending fault's function, where its frame record is not the one at the fault.
struct CallerRecord {
  void* frame;
  void* return_address;
  void* walked;  // or the faulting function's own frame, made by a walk of the unwinder
};
CallerRecord fault_callers[MAXEXCEPTLEVEL];

}  // namespace

bool read_fault_memory(uintptr_t address, void* into, SIZE_T size) {
  SIZE_T got = 0;
  return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(address), into, size, &got) && got == size;
}

void note_fault_caller(uint8_t level, void* frame, void* return_address) {
  fault_callers[level] = {frame, return_address, nullptr};
}

void note_fault_walked_frame(uint8_t level, void* frame) { fault_callers[level] = {nullptr, nullptr, frame}; }

void* FAULT_FRAME(uint8_t level, void* fault_frame, void* record[2]) {
  const CallerRecord& caller = fault_callers[level];
  if (caller.walked) return caller.walked;
  if (!caller.return_address) return fault_frame;
  record[0] = caller.frame;
  record[1] = caller.return_address;
  return record;
}

}  // namespace paramlab
