// Threads: the snapshot of the process's threads, their handles, suspending one, and Sleep. What a
// failure uses to stop every other thread before its report.
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "fault_context.h"
#include "posix_error.h"
#include "process_ids.h"
#include "thread_faults.h"
#include "thread_list.h"

using namespace posix_layer;

namespace {

// The one snapshot, taken anew by each CreateToolhelp32Snapshot: fixed storage, so that a fault
// handler may take it.
constexpr size_t snapshot_size = 1024;
pid_t snapshot[snapshot_size];
std::atomic<size_t> snapshot_count{0};
std::atomic<size_t> snapshot_next{0};

// The threads suspended so far, and how many have parked: the suspended thread counts itself.
pid_t suspended[snapshot_size];
std::atomic<size_t> suspended_count{0};
std::atomic<unsigned> parked{0};

// Each parked thread's registers where it was stopped, for GetThreadContext; a slot being filled
// holds -1. Zero-filled at compile time: an initialiser run at start-up would write every slot
// and make its 168 KiB resident in every run.
struct ParkedThread {
  std::atomic<pid_t> tid;
  CONTEXT context;
};
constinit ParkedThread parked_threads[snapshot_size]{};

// A suspended thread waits here for ever, every signal blocked: only the end of the process ends
// the wait. It runs on the thread's signal stack, so a thread whose stack ran out parks as well.
void park(int, siginfo_t*, void* raw) {
  for (ParkedThread& p : parked_threads) {
    pid_t free_slot = 0;
    if (!p.tid.compare_exchange_strong(free_slot, -1)) continue;
    context_from(static_cast<const ucontext_t*>(raw), p.context);
    p.tid.store(thread_id());
    break;
  }
  parked.fetch_add(1);
  sigset_t all;
  sigfillset(&all);
  for (;;) sigsuspend(&all);
}

// How long SuspendThread waits for the thread to park: a thread that keeps the signal blocked
// (started by the C library with every signal blocked) never does.
constexpr long park_wait_ms = 1000;

bool fill_entry(LPTHREADENTRY32 lpte) {
  const size_t at = snapshot_next.fetch_add(1);
  if (at >= snapshot_count.load()) return false;
  lpte->cntUsage = 0;
  lpte->th32ThreadID = static_cast<DWORD>(snapshot[at]);
  lpte->th32OwnerProcessID = static_cast<DWORD>(process_id());
  lpte->tpBasePri = 8;
  lpte->tpDeltaPri = 0;
  lpte->dwFlags = 0;
  return true;
}

void sleep_ms(long ms) {
  timespec left{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

}  // namespace

int posix_layer::park_signal() { return SIGRTMIN + 1; }

// Emulates CreateToolhelp32Snapshot for TH32CS_SNAPTHREAD: the threads of this process that have
// their fault handling (the first one and every thread started through pthread_create or
// thrd_create), never another process's. One snapshot at a time: the next one replaces it.
// Allocates nothing and takes no lock.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID) {
  if (!(dwFlags & TH32CS_SNAPTHREAD) || (th32ProcessID != 0 && th32ProcessID != static_cast<DWORD>(process_id()))) {
    fail_with(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  snapshot_count.store(listed_threads(snapshot, snapshot_size));
  snapshot_next.store(0);
  return thread_snapshot_handle();
}

// Emulates Thread32First and Thread32Next over the one snapshot; the priorities are the usual
// ones, the usage count 0. Fails with ERROR_NO_MORE_FILES after the last thread.
BOOL WINAPI Thread32First(HANDLE hSnapshot, LPTHREADENTRY32 lpte) {
  if (hSnapshot != thread_snapshot_handle() || !lpte || lpte->dwSize < sizeof(THREADENTRY32))
    return fail_with(ERROR_INVALID_PARAMETER);
  snapshot_next.store(0);
  return fill_entry(lpte) ? TRUE : fail_with(ERROR_NO_MORE_FILES);
}

BOOL WINAPI Thread32Next(HANDLE hSnapshot, LPTHREADENTRY32 lpte) {
  if (hSnapshot != thread_snapshot_handle() || !lpte || lpte->dwSize < sizeof(THREADENTRY32))
    return fail_with(ERROR_INVALID_PARAMETER);
  return fill_entry(lpte) ? TRUE : fail_with(ERROR_NO_MORE_FILES);
}

// Emulates OpenThread: a handle of a thread of this process, for SuspendThread; access rights and
// inheritance are not kept (the handle does all a thread handle here can). Closing it is a no-op.
HANDLE WINAPI OpenThread(DWORD, BOOL, DWORD dwThreadId) {
  if (dwThreadId == 0 || dwThreadId > 0x3FFFFFFFu) {
    fail_with(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return thread_handle_of(static_cast<pid_t>(dwThreadId));
}

// Emulates SuspendThread for a thread of this process: a signal parks it for the rest of the
// process's life (there is no ResumeThread), and the call returns once it has parked, or after
// a second when the thread keeps the signal blocked (it goes on then). Returns the earlier
// suspend count, 0 or 1. Since a parked thread may hold a lock of the layer's, what follows is
// treated as the report of a fault. Allocates nothing and takes no lock.
DWORD WINAPI SuspendThread(HANDLE hThread) {
  const pid_t tid = tid_of(hThread);
  if (tid == 0) {
    fail_with(ERROR_INVALID_HANDLE);
    return static_cast<DWORD>(-1);
  }
  const size_t n = suspended_count.load();
  for (size_t i = 0; i < n && i < snapshot_size; ++i)
    if (suspended[i] == tid) return 1;
  struct sigaction action {};
  action.sa_sigaction = park;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigfillset(&action.sa_mask);
  sigaction(park_signal(), &action, nullptr);
  fault_taken.store(true);
  const unsigned before = parked.load();
  if (syscall(SYS_tgkill, process_id(), tid, park_signal()) != 0) {
    fail_from_errno();
    return static_cast<DWORD>(-1);
  }
  for (long waited = 0; parked.load() == before && waited < park_wait_ms; ++waited) sleep_ms(1);
  const size_t at = suspended_count.fetch_add(1);
  if (at < snapshot_size) suspended[at] = tid;
  return 0;
}

// Emulates GetThreadContext for a thread SuspendThread stopped: its registers where it parked
// (every register the layer's context has, whatever ContextFlags asks). Leaves out a thread that
// is running, or that never parked (ERROR_GEN_FAILURE): its registers change as they are read.
BOOL WINAPI GetThreadContext(HANDLE hThread, LPCONTEXT lpContext) {
  const pid_t tid = tid_of(hThread);
  if (tid == 0 || !lpContext) return fail_with(ERROR_INVALID_PARAMETER);
  for (const ParkedThread& p : parked_threads) {
    if (p.tid.load() != tid) continue;
    const DWORD flags = lpContext->ContextFlags;
    *lpContext = p.context;
    lpContext->ContextFlags = flags;
    return TRUE;
  }
  return fail_with(ERROR_GEN_FAILURE);
}

// Emulates Sleep: INFINITE waits for ever (signal handlers still run), 0 gives up the processor.
VOID WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  sleep_ms(static_cast<long>(dwMilliseconds));
}
