// Each thread's runtime values on Windows: one system TLS slot holds a pointer to the thread's
// block, made from the process heap on first use and released when the thread exits. Where the
// thread block keeps its slots, and how it is read, are the processor's (thread_block_windows.h).
#include "osapi.h"
#include "thread_vars.h"

namespace paramlab {

uint32_t THREADVARS_AT = 0;

namespace {

constexpr LONG NO_SLOT = static_cast<LONG>(TLS_OUT_OF_INDEXES);
// The thread block holds the first 64 slots itself, one pointer each from TLS_SLOTS_AT; later
// slots lie elsewhere and are reached through the system's calls.
constexpr DWORD SLOTS_IN_BLOCK = 64;
// What a thread that cannot get its block ends with: the number of a heap overflow.
constexpr UINT NO_BLOCK_EXIT = 203;

volatile LONG slot = NO_SLOT;
volatile LONG live = 0;

DWORD the_slot() {
  const LONG known = slot;
  if (known != NO_SLOT) return static_cast<DWORD>(known);
  const DWORD made = TlsAlloc();
  if (made == TLS_OUT_OF_INDEXES) ExitProcess(NO_BLOCK_EXIT);
  const LONG before = InterlockedCompareExchange(&slot, static_cast<LONG>(made), NO_SLOT);
  if (before == NO_SLOT) return made;
  TlsFree(made);  // another thread got there first
  return static_cast<DWORD>(before);
}

void release_thread_vars() {
  const LONG known = slot;
  if (known == NO_SLOT) return;
  void* vars = TlsGetValue(static_cast<DWORD>(known));
  if (!vars) return;
  TlsSetValue(static_cast<DWORD>(known), nullptr);
  HeapFree(GetProcessHeap(), 0, vars);
  InterlockedDecrement(&live);
}

// The loader calls this for the process before its entry and for every thread that ends.
void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_PROCESS_ATTACH) the_slot();
  if (reason == DLL_THREAD_DETACH) release_thread_vars();
}

}  // namespace

ThreadVars& MAKE_THREADVARS() {
  // TlsGetValue clears the last error, which the caller may be about to fetch.
  const DWORD error = GetLastError();
  const DWORD s = the_slot();
  auto* vars = static_cast<ThreadVars*>(TlsGetValue(s));
  if (!vars) {
    vars = static_cast<ThreadVars*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadVars)));
    if (!vars || !TlsSetValue(s, vars)) ExitProcess(NO_BLOCK_EXIT);
    InterlockedIncrement(&live);
    // The fast way is taken only once the slot is seen where it is looked for.
    if (s < SLOTS_IN_BLOCK && READ_THREAD_BLOCK(TLS_SLOTS_AT + sizeof(void*) * s) == vars)
      THREADVARS_AT = TLS_SLOTS_AT + static_cast<uint32_t>(sizeof(void*) * s);
  }
  SetLastError(error);
  return *vars;
}

int32_t LIVE_THREADVARS() { return live; }

}  // namespace paramlab

// The image's TLS callbacks run in the order of their section names; the C runtime's own come first.
extern "C"
    [[gnu::section(".CRT$XLT"), gnu::used]] const PIMAGE_TLS_CALLBACK paramlab_thread_event = paramlab::on_thread_event;
