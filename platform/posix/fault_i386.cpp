// The i386 part of the fault handling: the registers of a signal frame, and what faulted.
#include <sys/uio.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "fault_context.h"
#include "x86_privileged.h"

namespace posix_layer {

namespace {

// The kernel's floating-point record of a 32-bit signal frame: the x87 unit's own save format (112
// bytes: control, status and tag words, the last instruction and operand, eight registers, the
// status again and a marker), then where the marker is 0 the processor's save area of the SSE unit
// too (512 bytes; the layer's CONTEXT calls it ExtendedRegisters).
constexpr size_t x87_status_at = 4;
constexpr size_t marker_at = 110;
constexpr size_t save_area_at = 112;
constexpr size_t save_area_size = 512;
// In the save area: the x87 status word and MXCSR.
constexpr size_t area_x87_status_at = 2;
constexpr size_t area_mxcsr_at = 24;
// The x87 unit's exception flags, its error summary and busy bit; the SSE unit's exception flags.
constexpr uint16_t x87_exception_flags = 0x80FF;
constexpr uint32_t sse_exception_flags = 0x3F;

unsigned char* float_record(const ucontext_t* uc) { return reinterpret_cast<unsigned char*>(uc->uc_mcontext.fpregs); }

// The save area of the SSE unit, where the frame holds one.
unsigned char* save_area(const ucontext_t* uc) {
  unsigned char* record = float_record(uc);
  if (!record) return nullptr;
  uint16_t marker;
  std::memcpy(&marker, record + marker_at, sizeof marker);
  return marker == 0 ? record + save_area_at : nullptr;
}

void clear_x87_exceptions(unsigned char* status_word) {
  uint16_t status;
  std::memcpy(&status, status_word, sizeof status);
  status &= static_cast<uint16_t>(~x87_exception_flags);
  std::memcpy(status_word, &status, sizeof status);
}

}  // namespace

void context_from(const ucontext_t* uc, CONTEXT& c) {
  const greg_t* r = uc->uc_mcontext.gregs;
  c.ContextFlags = CONTEXT_CONTROL;
  c.SegGs = r[REG_GS] & 0xFFFF, c.SegFs = r[REG_FS] & 0xFFFF, c.SegEs = r[REG_ES] & 0xFFFF;
  c.SegDs = r[REG_DS] & 0xFFFF;
  c.Edi = r[REG_EDI], c.Esi = r[REG_ESI], c.Ebx = r[REG_EBX], c.Edx = r[REG_EDX];
  c.Ecx = r[REG_ECX], c.Eax = r[REG_EAX];
  c.Ebp = r[REG_EBP], c.Eip = r[REG_EIP], c.SegCs = r[REG_CS] & 0xFFFF, c.EFlags = r[REG_EFL];
  c.Esp = r[REG_ESP], c.SegSs = r[REG_SS] & 0xFFFF;
  if (const unsigned char* area = save_area(uc)) {
    std::memcpy(c.ExtendedRegisters, area, save_area_size);
    c.ContextFlags |= CONTEXT_EXTENDED_REGISTERS;
  }
}

void context_to(const CONTEXT& c, ucontext_t* uc) {
  greg_t* r = uc->uc_mcontext.gregs;
  r[REG_EDI] = c.Edi, r[REG_ESI] = c.Esi, r[REG_EBX] = c.Ebx, r[REG_EDX] = c.Edx;
  r[REG_ECX] = c.Ecx, r[REG_EAX] = c.Eax;
  r[REG_EBP] = c.Ebp, r[REG_EIP] = c.Eip, r[REG_ESP] = c.Esp;
  // Only the flags a program may set itself.
  r[REG_EFL] = static_cast<greg_t>((static_cast<DWORD>(r[REG_EFL]) & ~DWORD{0xCD5}) | (c.EFlags & 0xCD5));
  // The exception flags are cleared, or the next floating-point instruction would fault again: in
  // the x87 record, which the kernel restores the x87 unit from, and in the save area, which it
  // restores the SSE unit from.
  if (unsigned char* record = float_record(uc)) clear_x87_exceptions(record + x87_status_at);
  if (unsigned char* area = save_area(uc)) {
    clear_x87_exceptions(area + area_x87_status_at);
    uint32_t mxcsr;
    std::memcpy(&mxcsr, area + area_mxcsr_at, sizeof mxcsr);
    if ((c.ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS)
      std::memcpy(&mxcsr, c.ExtendedRegisters + area_mxcsr_at, sizeof mxcsr);
    mxcsr &= ~sse_exception_flags;
    std::memcpy(area + area_mxcsr_at, &mxcsr, sizeof mxcsr);
  }
}

uintptr_t context_stack_pointer(const CONTEXT& c) { return c.Esp; }
void set_context_stack_pointer(CONTEXT& c, uintptr_t sp) { c.Esp = sp; }
uintptr_t context_instruction_pointer(const CONTEXT& c) { return c.Eip; }

void clear_inherited_flags() { asm volatile("pushfl\n\tandl $~0x40000, (%%esp)\n\tpopfl" : : : "memory", "cc"); }

bool float_stack_fault(const ucontext_t* uc) {
  // The x87 unit's stack-fault flag.
  const unsigned char* record = float_record(uc);
  if (!record) return false;
  uint16_t status;
  std::memcpy(&status, record + x87_status_at, sizeof status);
  return (status & 0x40) != 0;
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
  iovec remote{reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]), sizeof code};
  ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
  return got > 0 && x86::privileged(code, static_cast<size_t>(got), /*long_mode=*/false);
}

}  // namespace posix_layer
