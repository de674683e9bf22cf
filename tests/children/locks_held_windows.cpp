// A child program that walks its frames while two other threads hold the system's loader lock and
// the process heap's lock: a walk that took either, or allocated, would never end (a watchdog then
// ends the process with exit code 3). After the locks are let go it writes each frame's line.
#include <windows.h>

#include <cstdint>
#include <string>

#include "arch/frames.h"
#include "paramlab.h"
#include "system/errors.h"
#include "system/report.h"

using namespace paramlab;

namespace {

// A line on standard output, straight through the system.
void say(const char* text) {
  DWORD written;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  WriteFile(out, text, lstrlenA(text), &written, nullptr);
  WriteFile(out, "\r\n", 2, &written, nullptr);
}

HANDLE loader_held, heap_go, heap_held, release_locks, dog_started, heap_started;
volatile bool hold_loader = false;

// The loader calls this, holding its lock, for every thread that starts: the marked one stays.
void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH || !hold_loader) return;
  hold_loader = false;
  SetEvent(loader_held);
  WaitForSingleObject(release_locks, INFINITE);
}

DWORD WINAPI noop(LPVOID) { return 0; }

DWORD WINAPI hold_the_heap(LPVOID) {
  SetEvent(heap_started);
  WaitForSingleObject(heap_go, INFINITE);
  HeapLock(GetProcessHeap());
  SetEvent(heap_held);
  WaitForSingleObject(release_locks, INFINITE);
  HeapUnlock(GetProcessHeap());
  return 0;
}

DWORD WINAPI watchdog(LPVOID) {
  SetEvent(dog_started);
  if (WaitForSingleObject(release_locks, 10000) == WAIT_TIMEOUT) {
    say("walk blocked");
    TerminateProcess(GetCurrentProcess(), 3);
  }
  return 0;
}

void* walked[16];
int walked_count = 0;

[[gnu::noinline]] void walk() {
  for (void* frame = CALLING_FRAME(); frame && walked_count < 16; frame = GET_CALLER_FRAME(frame))
    walked[walked_count++] = GET_CALLER_ADDR(frame);
}

[[gnu::noinline]] void walk_caller() { walk(); }

}  // namespace

extern "C" [[gnu::section(".CRT$XLU"), gnu::used]] const PIMAGE_TLS_CALLBACK paramlab_hold_loader = on_thread_event;

extern "C" void program_main() {
  initialize_units();
  loader_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  heap_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  heap_held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  release_locks = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  dog_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  heap_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Every thread runs before the loader lock is taken: a thread's start needs it.
  HANDLE dog = CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr);
  WaitForSingleObject(dog_started, INFINITE);
  HANDLE heap_holder = CreateThread(nullptr, 0, hold_the_heap, nullptr, 0, nullptr);
  WaitForSingleObject(heap_started, INFINITE);
  hold_loader = true;
  HANDLE loader_holder = CreateThread(nullptr, 0, noop, nullptr, 0, nullptr);
  WaitForSingleObject(loader_held, INFINITE);
  SetEvent(heap_go);
  WaitForSingleObject(heap_held, INFINITE);
  walk_caller();
  SetEvent(release_locks);
  HANDLE threads[] = {heap_holder, dog, loader_holder};
  WaitForMultipleObjects(3, threads, TRUE, INFINITE);
  say("walked with the locks held");
  for (int i = 0; i < walked_count; ++i) {
    const ShortString line = BACKTRACESTRFUNC(walked[i]);
    say(std::string(line.TEXT, line.LEN).c_str());
  }
}
