// The callers that the processor parts find for faulting functions that keep no frame record of their own, the read
// they look with, and the frame a fault's report starts from.
#pragma once

#include <cstdint>

#include "arch/processor_fault.h"

namespace paramlab {

// The frame record the report of pending fault level starts from: its caller frame and return
// address go into record when they are known, otherwise the frame pointer at the fault is used.
void* FAULT_FRAME(uint8_t level, void* fault_frame, void* record[2]);

// Reads size bytes at address through ReadProcessMemory, which fails where a plain read would fault.
bool read_fault_memory(uintptr_t address, void* into, SIZE_T size);

// Notes the caller (its frame record and the return address into it) of the function that faulted at
// level, for FAULT_FRAME; a null return address forgets it, and the fault's own frame record stands.
void note_fault_caller(uint8_t level, void* frame, void* return_address);
// Notes the faulting function's own frame as a walk of the system's unwinder made it (arch/frames.h),
// which FAULT_FRAME then gives as it is: it stays readable wherever the report runs.
void note_fault_walked_frame(uint8_t level, void* frame);

}  // namespace paramlab
