// The failure path on Linux: the layer's thread snapshot reads the process's own task list and its
// messages go through sockets, neither of which takes a lock of the program's.
#include "failure_system.h"

namespace paramlab {

bool EACH_KNOWN_THREAD(void (*)(DWORD)) { return false; }

void HANDOFF_AFTER_FAULT(void (*handoff)(void*), void* argument) { handoff(argument); }

}  // namespace paramlab
