// Faults: the unhandled-exception filter, and the fault signals turned into exceptions for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "fault_context.h"
#include "posix_error.h"
#include "thread_faults.h"

using namespace posix_layer;

namespace posix_layer {
std::atomic<bool> fault_taken{false};
}  // namespace posix_layer

namespace {

// Atomic, so that the signal handler may read it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> exception_filter{nullptr};

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The handler runs on the thread's signal stack (the faulting stack may be the one that ran out),
// and a thread whose stack ran out resumes on its spare one (thread_stacks.cpp). It reads no file
// and allocates nothing: what it needs of the thread was noted as the thread started.

DWORD exception_code(int signal, const siginfo_t* info, const ucontext_t* uc, const CONTEXT& context) {
  switch (signal) {
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV: return STATUS_INTEGER_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return STATUS_INTEGER_OVERFLOW;
        case FPE_FLTDIV: return STATUS_FLOAT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return STATUS_FLOAT_OVERFLOW;
        case FPE_FLTUND: return STATUS_FLOAT_UNDERFLOW;
        case FPE_FLTRES: return STATUS_FLOAT_INEXACT_RESULT;
        case FPE_FLTSUB: return STATUS_ARRAY_BOUNDS_EXCEEDED;
        case FPE_FLTINV:
        default: return float_stack_fault(uc) ? STATUS_FLOAT_STACK_CHECK : STATUS_FLOAT_INVALID_OPERATION;
      }
    case SIGILL: return info->si_code == ILL_PRVOPC ? STATUS_PRIVILEGED_INSTRUCTION : STATUS_ILLEGAL_INSTRUCTION;
    default:
      if (is_stack_overflow(reinterpret_cast<uintptr_t>(info->si_addr), context_stack_pointer(context)))
        return STATUS_STACK_OVERFLOW;
      // A protection fault the kernel raised at an instruction only the system may run.
      if (signal == SIGSEGV && info->si_code == SI_KERNEL && at_privileged_instruction(uc))
        return STATUS_PRIVILEGED_INSTRUCTION;
      return STATUS_ACCESS_VIOLATION;
  }
}

void default_action(int signal, const siginfo_t* info) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // A fault happens again when the instruction is retried; a signal that was sent is sent again.
  if (info->si_code <= 0) raise(signal);
}

void fault_handler(int signal, siginfo_t* info, void* raw) {
  clear_inherited_flags();
  auto* uc = static_cast<ucontext_t*>(raw);
  LPTOP_LEVEL_EXCEPTION_FILTER filter = exception_filter.load();
  // Only faults are exceptions; the same signal sent by a process keeps its usual meaning.
  if (!filter || info->si_code <= 0) return default_action(signal, info);

  EXCEPTION_RECORD record{};
  CONTEXT context{};
  context_from(uc, context);
  record.ExceptionCode = exception_code(signal, info, uc, context);
  record.ExceptionAddress = reinterpret_cast<LPVOID>(context_instruction_pointer(context));
  if (signal == SIGSEGV || signal == SIGBUS) {
    // Whether the access read (0), wrote (1) or fetched an instruction (8), and where.
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = access_kind(uc);
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
  const uintptr_t fault_sp = context_stack_pointer(context);
  // A thread whose stack ran out, whose stack pointer lies on none of its stacks, or whose stack is
  // not known, goes on on a stack that has room: going on where it faulted could fault again and
  // again, until no report could be written.
  const uintptr_t resume_sp = stack_to_resume_on(fault_sp, record.ExceptionCode == STATUS_STACK_OVERFLOW);

  fault_taken.store(true);
  EXCEPTION_POINTERS pointers{&record, &context};
  LONG result = filter(&pointers);
  if (result == EXCEPTION_CONTINUE_EXECUTION) {
    // As if just called there; only when the filter left the stack pointer as it was.
    if (resume_sp != 0 && context_stack_pointer(context) == fault_sp) set_context_stack_pointer(context, resume_sp);
    context_to(context, uc);
    return;
  }
  if (result == EXCEPTION_EXECUTE_HANDLER) _exit(static_cast<int>(record.ExceptionCode));
  default_action(signal, info);
}

// Sets up the handlers once, and the stacks of the thread that first installs a filter (every
// thread started later sets up its own as it starts).
void install_fault_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int anchor = 0;
  prepare_thread_faults(&anchor);

  struct sigaction action {};
  action.sa_sigaction = fault_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // A fault inside the handler is left to the system: every fault signal is blocked meanwhile.
  sigemptyset(&action.sa_mask);
  for (int s : fault_signals) sigaddset(&action.sa_mask, s);
  for (int s : fault_signals) sigaction(s, &action, nullptr);
}

}  // namespace

// Emulates SetUnhandledExceptionFilter: installs the filter (null removes it) and returns the one
// before. Faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) reach the filter as exceptions; without one
// they take the signal's default action.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter) {
  if (lpTopLevelExceptionFilter) install_fault_handlers();
  return exception_filter.exchange(lpTopLevelExceptionFilter);
}

// Emulates GetCurrentProcess: the pseudo-handle -1, which only ReadProcessMemory takes. Nothing is
// left out.
HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

namespace {

// What process_vm_readv does, for a system without it (an emulator that runs the program, a sandbox
// that forbids the call): the kernel reads the memory for a write to a pipe of the call's own, which
// fails with EFAULT where it cannot read, instead of faulting. In pieces that do not cross a 4 KiB
// boundary, so that a piece is readable whole or not at all, and each fits the pipe. Allocates
// nothing and takes no lock; -1 (errno set) when not even the first byte could be read.
ssize_t read_through_pipe(const void* address, void* into, size_t size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  size_t done = 0;
  int error = 0;
  while (done < size) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address) + done;
    const size_t piece = std::min<size_t>(size - done, 4096 - at % 4096);
    const ssize_t written = write(ends[1], reinterpret_cast<const void*>(at), piece);
    if (written <= 0) {
      error = written < 0 ? errno : EFAULT;
      break;
    }
    if (read(ends[0], static_cast<char*>(into) + done, static_cast<size_t>(written)) != written) {
      error = EFAULT;
      break;
    }
    done += static_cast<size_t>(written);
  }
  close(ends[0]);
  close(ends[1]);
  if (done == 0 && error != 0) {
    errno = error;
    return -1;
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

// Emulates ReadProcessMemory for the process itself: memory that cannot be read makes the call fail
// (ERROR_PARTIAL_COPY) instead of faulting. Leaves out every other process.
BOOL WINAPI ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                              SIZE_T* lpNumberOfBytesRead) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (hProcess != GetCurrentProcess()) return fail_with(ERROR_INVALID_HANDLE);
  if (nSize == 0) return TRUE;
  iovec local{lpBuffer, nSize};
  iovec remote{const_cast<void*>(lpBaseAddress), nSize};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (got < 0 && errno == ENOSYS) got = read_through_pipe(lpBaseAddress, lpBuffer, nSize);
  if (got < 0) return errno == EFAULT ? fail_with(ERROR_PARTIAL_COPY) : fail_from_errno();
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<SIZE_T>(got);
  if (static_cast<SIZE_T>(got) < nSize) return fail_with(ERROR_PARTIAL_COPY);
  return TRUE;
}
