// Faults: the unhandled-exception filter, and the fault signals turned into exceptions for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "posix_error.h"
#include "thread_faults.h"

using namespace posix_layer;

#ifndef UC_SIGCONTEXT_SS
#define UC_SIGCONTEXT_SS 0x2
#endif

namespace {

// Atomic, so that the signal handler may read it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> exception_filter{nullptr};

constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The handler runs on the thread's signal stack (the faulting stack may be the one that ran out),
// and a thread whose stack ran out resumes on its spare one (thread_stacks.cpp).
// The kernel keeps this gap free below a growing stack; a fault in it is the stack running out.
constexpr uintptr_t stack_guard_gap = (256 + 16) * 4096;

// The start of the mapping that holds address, read from /proc/self/maps with no allocation (the
// handler calls this); 0 when it cannot be found.
uintptr_t mapping_start(uintptr_t address) {
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buffer[4096];
  size_t held = 0;
  uintptr_t found = 0;
  bool at_line_start = true, done = false;
  while (!done) {
    ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got <= 0) break;
    held += static_cast<size_t>(got);
    size_t i = 0;
    // Each line starts "low-high "; only complete ranges are parsed.
    while (i < held) {
      if (!at_line_start) {
        while (i < held && buffer[i] != '\n') ++i;
        if (i == held) break;
        ++i;
        at_line_start = true;
        continue;
      }
      size_t j = i;
      while (j < held && buffer[j] != ' ' && buffer[j] != '\n') ++j;
      if (j == held) break;  // the range is cut off: read on
      uintptr_t low = 0, high = 0, *value = &low;
      for (size_t k = i; k < j; ++k) {
        char c = buffer[k];
        if (c == '-') {
          value = &high;
          continue;
        }
        unsigned digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        *value = (*value << 4) | digit;
      }
      if (low <= address && address < high) {
        found = low;
        done = true;
        break;
      }
      at_line_start = false;
      i = j;
    }
    // Keep the unparsed tail of the buffer for the next read.
    size_t rest = held - i;
    for (size_t k = 0; k < rest; ++k) buffer[k] = buffer[i + k];
    held = rest;
    if (held == sizeof buffer) held = 0, at_line_start = false;  // a line longer than the buffer
  }
  close(fd);
  return found;
}

bool is_stack_overflow(uintptr_t fault_address) {
  const uintptr_t anchor = thread_stacks.stack_anchor;
  uintptr_t low = anchor ? mapping_start(anchor) : 0;
  return low != 0 && fault_address < low && fault_address >= low - stack_guard_gap;
}

DWORD exception_code(int signal, const siginfo_t* info, const ucontext_t* uc) {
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
        default: {
          // The x87 unit marks an invalid operation that over- or underran its register stack.
          const bool stack_fault = uc->uc_mcontext.fpregs && (uc->uc_mcontext.fpregs->swd & 0x40);
          return stack_fault ? STATUS_FLOAT_STACK_CHECK : STATUS_FLOAT_INVALID_OPERATION;
        }
      }
    case SIGILL: return info->si_code == ILL_PRVOPC ? STATUS_PRIVILEGED_INSTRUCTION : STATUS_ILLEGAL_INSTRUCTION;
    default:
      return is_stack_overflow(reinterpret_cast<uintptr_t>(info->si_addr)) ? STATUS_STACK_OVERFLOW
                                                                           : STATUS_ACCESS_VIOLATION;
  }
}

void context_from(const ucontext_t* uc, CONTEXT& c) {
  const greg_t* r = uc->uc_mcontext.gregs;
  c.Rax = r[REG_RAX], c.Rcx = r[REG_RCX], c.Rdx = r[REG_RDX], c.Rbx = r[REG_RBX];
  c.Rsp = r[REG_RSP], c.Rbp = r[REG_RBP], c.Rsi = r[REG_RSI], c.Rdi = r[REG_RDI];
  c.R8 = r[REG_R8], c.R9 = r[REG_R9], c.R10 = r[REG_R10], c.R11 = r[REG_R11];
  c.R12 = r[REG_R12], c.R13 = r[REG_R13], c.R14 = r[REG_R14], c.R15 = r[REG_R15];
  c.Rip = r[REG_RIP];
  c.EFlags = static_cast<DWORD>(r[REG_EFL]);
  // cs, gs, fs and (where the kernel saves it) ss, 16 bits each.
  const auto segments = static_cast<uint64_t>(r[REG_CSGSFS]);
  c.SegCs = static_cast<WORD>(segments);
  c.SegGs = static_cast<WORD>(segments >> 16);
  c.SegFs = static_cast<WORD>(segments >> 32);
  if (uc->uc_flags & UC_SIGCONTEXT_SS) {
    c.SegSs = static_cast<WORD>(segments >> 48);
  } else {
    uint16_t ss;
    asm("movw %%ss, %0" : "=r"(ss));
    c.SegSs = ss;
  }
  c.MxCsr = uc->uc_mcontext.fpregs ? uc->uc_mcontext.fpregs->mxcsr : 0;
}

void context_to(const CONTEXT& c, ucontext_t* uc) {
  greg_t* r = uc->uc_mcontext.gregs;
  r[REG_RAX] = c.Rax, r[REG_RCX] = c.Rcx, r[REG_RDX] = c.Rdx, r[REG_RBX] = c.Rbx;
  r[REG_RSP] = c.Rsp, r[REG_RBP] = c.Rbp, r[REG_RSI] = c.Rsi, r[REG_RDI] = c.Rdi;
  r[REG_R8] = c.R8, r[REG_R9] = c.R9, r[REG_R10] = c.R10, r[REG_R11] = c.R11;
  r[REG_R12] = c.R12, r[REG_R13] = c.R13, r[REG_R14] = c.R14, r[REG_R15] = c.R15;
  r[REG_RIP] = c.Rip;
  // Only the flags a program may set itself.
  r[REG_EFL] = (r[REG_EFL] & ~greg_t{0xCD5}) | (c.EFlags & 0xCD5);
  if (uc->uc_mcontext.fpregs) {
    // The exception flags are cleared, or the next floating-point instruction would fault again.
    uc->uc_mcontext.fpregs->swd &= ~0x80FF;
    uc->uc_mcontext.fpregs->mxcsr = c.MxCsr & ~0x3Fu;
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
  auto* uc = static_cast<ucontext_t*>(raw);
  LPTOP_LEVEL_EXCEPTION_FILTER filter = exception_filter.load();
  // Only faults are exceptions; the same signal sent by a process keeps its usual meaning.
  if (!filter || info->si_code <= 0) return default_action(signal, info);

  EXCEPTION_RECORD record{};
  CONTEXT context{};
  context_from(uc, context);
  record.ExceptionCode = exception_code(signal, info, uc);
  record.ExceptionAddress = reinterpret_cast<LPVOID>(context.Rip);
  if (signal == SIGSEGV || signal == SIGBUS) {
    // Whether the access read (0), wrote (1) or fetched an instruction (8), and where.
    const greg_t error = uc->uc_mcontext.gregs[REG_ERR];
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = (error & 16) ? 8 : (error & 2) ? 1 : 0;
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(info->si_addr);
  }
  const bool overflow = record.ExceptionCode == STATUS_STACK_OVERFLOW;
  const DWORD64 fault_sp = context.Rsp;

  EXCEPTION_POINTERS pointers{&record, &context};
  LONG result = filter(&pointers);
  if (result == EXCEPTION_CONTINUE_EXECUTION) {
    // A thread whose stack ran out goes on on the spare stack, as if just called there.
    if (overflow && context.Rsp == fault_sp && thread_stacks.spare_stack) {
      context.Rsp = reinterpret_cast<uintptr_t>(thread_stacks.spare_stack) + thread_stacks.spare_size - 8;
    }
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

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// Emulates ReadProcessMemory for the process itself: memory that cannot be read makes the call fail
// (ERROR_PARTIAL_COPY) instead of faulting.
BOOL WINAPI ReadProcessMemory(HANDLE hProcess, LPCVOID lpBaseAddress, LPVOID lpBuffer, SIZE_T nSize,
                              SIZE_T* lpNumberOfBytesRead) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (hProcess != GetCurrentProcess()) return fail_with(ERROR_INVALID_HANDLE);
  if (nSize == 0) return TRUE;
  iovec local{lpBuffer, nSize};
  iovec remote{const_cast<void*>(lpBaseAddress), nSize};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  if (got < 0) return errno == EFAULT ? fail_with(ERROR_PARTIAL_COPY) : fail_from_errno();
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<SIZE_T>(got);
  if (static_cast<SIZE_T>(got) < nSize) return fail_with(ERROR_PARTIAL_COPY);
  return TRUE;
}
