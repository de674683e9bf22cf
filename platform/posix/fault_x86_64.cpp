// The x86-64 part of the fault handling: the registers of a signal frame, and what faulted.
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>

#include "fault_context.h"
#include "x86_privileged.h"

#ifndef UC_SIGCONTEXT_SS
#define UC_SIGCONTEXT_SS 0x2
#endif

namespace posix_layer {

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

uintptr_t context_stack_pointer(const CONTEXT& c) { return c.Rsp; }
void set_context_stack_pointer(CONTEXT& c, uintptr_t sp) { c.Rsp = sp; }
uintptr_t context_instruction_pointer(const CONTEXT& c) { return c.Rip; }

void clear_inherited_flags() { asm volatile("pushfq\n\tandq $~0x40000, (%%rsp)\n\tpopfq" : : : "memory", "cc"); }

bool float_stack_fault(const ucontext_t* uc) {
  // The x87 unit's stack-fault flag.
  return uc->uc_mcontext.fpregs && (uc->uc_mcontext.fpregs->swd & 0x40);
}

ULONG_PTR access_kind(const ucontext_t* uc) {
  // The page-fault error code: bit 4 an instruction fetch, bit 1 a write.
  const greg_t error = uc->uc_mcontext.gregs[REG_ERR];
  return (error & 16) ? 8 : (error & 2) ? 1 : 0;
}

bool at_privileged_instruction(const ucontext_t* uc) {
  // Read through the kernel, so that code that cannot be read gives no answer instead of a fault.
  uint8_t code[x86::max_instruction_length];
  iovec local{code, sizeof code};
  iovec remote{reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]), sizeof code};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return got > 0 && x86::privileged(code, static_cast<size_t>(got), /*long_mode=*/true);
}

}  // namespace posix_layer
