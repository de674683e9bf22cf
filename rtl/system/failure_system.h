// What the failure path does as its system requires: how the other threads are stopped, and how the
// exit's hand-off is made after a fault, where the system's own calls may wait on the heap's lock.
#pragma once

#include "osapi.h"

namespace paramlab {

// Calls each with the number of every live thread the system told the runtime of, and gives true;
// false where the system gives no such notices, or where more threads ran than could be noted: the
// caller then takes a snapshot of the process's threads instead.
bool EACH_KNOWN_THREAD(void (*each)(DWORD id));

// Makes the exit's hand-off after a fault: handoff(argument) runs, and the call returns once it
// did, or once it has run for as long as the exit waits for it.
void HANDOFF_AFTER_FAULT(void (*handoff)(void*), void* argument);

}  // namespace paramlab
