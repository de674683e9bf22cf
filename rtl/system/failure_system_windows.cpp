// The failure path on Windows, where the system takes the process heap's lock for a snapshot of the
// threads and for every message: a stopped thread may hold it, or the fault broke the heap. The
// loader's notice of each thread that starts or ends keeps their numbers here instead, and the
// hand-off runs on a thread of its own, which the exit waits for a bounded time.
#include <atomic>

#include "failure_system.h"
#include "paramlab.h"

namespace paramlab {

namespace {

constexpr int KNOWN_CAPACITY = 1024;
std::atomic<DWORD> known[KNOWN_CAPACITY];
std::atomic<bool> overflowed{false};

void note_thread(DWORD id) {
  for (std::atomic<DWORD>& slot : known) {
    DWORD empty = 0;
    if (slot.compare_exchange_strong(empty, id)) return;
  }
  overflowed = true;
}

void forget_thread(DWORD id) {
  for (std::atomic<DWORD>& slot : known) {
    DWORD mine = id;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

// The loader calls this for the process, on its main thread, before its entry, and for every
// thread that starts or ends after that.
void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) note_thread(GetCurrentThreadId());
  if (reason == DLL_THREAD_DETACH) forget_thread(GetCurrentThreadId());
}

}  // namespace

bool EACH_KNOWN_THREAD(void (*each)(DWORD id)) {
  if (overflowed) return false;
  for (std::atomic<DWORD>& slot : known)
    if (const DWORD id = slot.load(); id != 0) each(id);
  return true;
}

namespace {

// Long enough for the environment's answer to every query of the hand-off (a first message of the
// session starts Wine's desktop process, which takes a few hundred milliseconds).
constexpr DWORD HANDOFF_WAIT_MS = 5000;

struct Handoff {
  void (*run)(void*);
  void* argument;
};
Handoff pending_handoff;

DWORD WINAPI run_handoff(LPVOID) {
  pending_handoff.run(pending_handoff.argument);
  return 0;
}

}  // namespace

void HANDOFF_AFTER_FAULT(void (*handoff)(void*), void* argument) {
  // A thread that cannot be started makes no hand-off: run here, it could wait for ever.
  pending_handoff = {handoff, argument};
  HANDLE thread = CreateThread(nullptr, 64 * 1024, run_handoff, nullptr, 0, nullptr);
  if (!thread) return;
  const DWORD waited = WaitForSingleObject(thread, HANDOFF_WAIT_MS);
  CloseHandle(thread);
  // A hand-off still waiting holds what the rest of the exit would wait for in turn (the loader's
  // lock, taken as a thread starts, to unload and end): the process ends here, its output written.
  if (waited != WAIT_OBJECT_0) TerminateProcess(GetCurrentProcess(), EXITCODE);
}

}  // namespace paramlab

// After the thread block's callback (.CRT$XLT), so that a thread's block is made before it is noted.
extern "C" [[gnu::section(".CRT$XLU"), gnu::used]] const PIMAGE_TLS_CALLBACK paramlab_thread_noted =
    paramlab::on_thread_event;
