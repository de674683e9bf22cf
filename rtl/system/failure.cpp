// One failure ends the process: the first fault or run-time error of any thread takes the report,
// every other thread is stopped first (as ExitProcess would stop them), and what the main thread
// wrote to the same handle goes out before the report.
#include "failure.h"

#include <atomic>
#include <initializer_list>

#include "fault.h"
#include "failure_system.h"
#include "osapi.h"
#include "text/text.h"

namespace paramlab {

ThreadVars* MAINTHREADVARS = nullptr;

namespace {

// The thread that took the failure; 0 while none has.
std::atomic<DWORD> FAILING_THREAD{0};

// Suspends a thread other than the failing one, and waits until it has stopped.
void stop_thread(DWORD id) {
  if (id == FAILING_THREAD.load()) return;
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, id);
  if (!thread) return;
  if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
    FAULT_TAKEN = true;
    // A suspension takes hold asynchronously; asking for the thread's registers waits until it has.
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread, &context);
  }
  CloseHandle(thread);
}

// Stops every thread of the process but the failing one, the calling thread. A stopped thread may
// hold the heap's lock or be in the middle of anything: the exit that follows treats the run as one
// that faulted.
void STOP_OTHER_THREADS() {
  if (EACH_KNOWN_THREAD(stop_thread)) return;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = GetCurrentProcessId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == process) stop_thread(entry.th32ThreadID);
  CloseHandle(snapshot);
}

// The calling thread's records, then the main thread's where that is another block.
template <class Each>
void each_standard_block(Each each) {
  ThreadVars& own = thread_vars();
  if (MAINTHREADVARS && MAINTHREADVARS != &own) each(*MAINTHREADVARS);
  each(own);
}

// A record of a thread that never opened it is all zero, and holds nothing either.
bool never_opened(const TEXTREC& file) { return file.MODE == FMCLOSED || file.MODE == 0; }

void flush_record(TEXTREC& file) {
  if (never_opened(file)) return;
  // A thread stopped inside a write may have left its position past the buffer's end.
  if (file.BUFPOS < 0 || file.BUFPOS > file.BUFSIZE) file.BUFPOS = file.BUFSIZE;
  FLUSH(file);
}

}  // namespace

void CLAIM_FAILURE() {
  const DWORD self = GetCurrentThreadId();
  DWORD owner = 0;
  if (FAILING_THREAD.compare_exchange_strong(owner, self)) {
    STOP_OTHER_THREADS();
    return;
  }
  if (owner == self) return;
  // Another thread's failure ends the process: this one never writes a second or a mixed report.
  for (;;) Sleep(INFINITE);
}

TEXTREC& REPORT_OUTPUT() {
  TEXTREC& own = STDOUT();
  if (!never_opened(own) || !MAINTHREADVARS) return own;
  return MAINTHREADVARS->STDOUT;
}

void FLUSH_SHARING(TEXTREC& report) {
  each_standard_block([&](ThreadVars& block) {
    for (TEXTREC* file : {&block.OUTPUT, &block.STDOUT})
      if (file != &report && file->MODE == FMOUTPUT && file->HANDLE == report.HANDLE) flush_record(*file);
  });
}

void FLUSH_STANDARD_FILES() {
  // A closed standard file holds nothing to flush (a program without a console keeps three of
  // them closed); flushing it would only fail and stop the flushes after it.
  each_standard_block([](ThreadVars& block) {
    for (TEXTREC* file : {&block.OUTPUT, &block.ERROUTPUT, &block.STDOUT, &block.STDERR}) flush_record(*file);
  });
}

}  // namespace paramlab
