// The 64-bit ARM part of the fault handling: the registers of a signal frame, and the floating-point
// status and the fault's syndrome from the records that follow them.
#include <cstddef>
#include <cstring>

#include "fault_context.h"

namespace posix_layer {

namespace {

// The records after the registers: each starts with its magic number and its size in bytes, and a
// record of magic 0 ends them. Only one that lies wholly inside the frame's area is taken.
const unsigned char* find_record(const mcontext_t& m, uint32_t magic, size_t least_size) {
  const unsigned char* at = m.__reserved;
  const unsigned char* const end = m.__reserved + sizeof m.__reserved;
  while (static_cast<size_t>(end - at) >= sizeof(_aarch64_ctx)) {
    _aarch64_ctx head;
    std::memcpy(&head, at, sizeof head);
    if (head.magic == 0 || head.size < sizeof head || head.size > static_cast<size_t>(end - at)) return nullptr;
    if (head.magic == magic) return head.size >= least_size ? at : nullptr;
    at += head.size;
  }
  return nullptr;
}

fpsimd_context* fp_record(const ucontext_t* uc) {
  const unsigned char* at = find_record(uc->uc_mcontext, FPSIMD_MAGIC, sizeof(fpsimd_context));
  return reinterpret_cast<fpsimd_context*>(const_cast<unsigned char*>(at));
}

// The condition flags (N, Z, C, V): the part of the processor's status a program sets itself.
constexpr uint64_t condition_flags = 0xF0000000u;
// The cumulative exception flags of the floating-point status: invalid operation, division by
// zero, overflow, underflow, inexact, input denormal.
constexpr uint32_t float_exception_flags = 0x9Fu;

// Whether the load or store instruction i writes memory, from its encoding. The register forms
// (bits 29 to 27 all set) write when opc (bits 23 and 22) is 0, or for a vector register when its
// low bit is; an atomic operation (one of them) both reads and writes; a literal load only reads;
// the pairs, the exclusives and the vector structures carry a load bit (22).
bool writes_memory(uint32_t i) {
  if ((i & 0x0A000000u) != 0x08000000u) return false;  // not a load or store
  if ((i & 0x3B000000u) == 0x18000000u) return false;  // a literal load
  if ((i & 0x3B200C00u) == 0x38200000u) return true;   // an atomic operation
  if ((i & 0x38000000u) == 0x38000000u) {
    const unsigned opc = (i >> 22) & 3;
    return (i & (1u << 26)) ? (opc & 1) == 0 : opc == 0;
  }
  return (i & (1u << 22)) == 0;
}

}  // namespace

void context_from(const ucontext_t* uc, CONTEXT& c) {
  const mcontext_t& m = uc->uc_mcontext;
  for (int i = 0; i < 29; ++i) c.X[i] = m.regs[i];
  c.Fp = m.regs[29];
  c.Lr = m.regs[30];
  c.Sp = m.sp;
  c.Pc = m.pc;
  c.Cpsr = static_cast<DWORD>(m.pstate);
  if (const fpsimd_context* fp = fp_record(uc)) {
    c.Fpsr = fp->fpsr;
    c.Fpcr = fp->fpcr;
  }
}

void context_to(const CONTEXT& c, ucontext_t* uc) {
  mcontext_t& m = uc->uc_mcontext;
  for (int i = 0; i < 29; ++i) m.regs[i] = c.X[i];
  m.regs[29] = c.Fp;
  m.regs[30] = c.Lr;
  m.sp = c.Sp;
  m.pc = c.Pc;
  m.pstate = (m.pstate & ~condition_flags) | (c.Cpsr & condition_flags);
  if (fpsimd_context* fp = fp_record(uc)) {
    // The exception flags are cleared, as on the processors whose next instruction would fault.
    fp->fpsr = c.Fpsr & ~float_exception_flags;
    fp->fpcr = c.Fpcr;
  }
}

uintptr_t context_stack_pointer(const CONTEXT& c) { return c.Sp; }
// The stack pointer stays on a 16-byte boundary here: a call leaves none of its own on the stack.
void set_context_stack_pointer(CONTEXT& c, uintptr_t sp) { c.Sp = sp & ~uintptr_t{15}; }
uintptr_t context_instruction_pointer(const CONTEXT& c) { return c.Pc; }

// User code has no flag that makes the handler's accesses fault.
void clear_inherited_flags() {}

bool float_stack_fault(const ucontext_t*) { return false; }  // no register stack here

ULONG_PTR access_kind(const ucontext_t* uc) {
  // The exception syndrome, where the frame has it: its class tells an instruction fetch (0x20 and
  // 0x21) from a data access (0x24 and 0x25), whose bit 6 is set for a write.
  if (const unsigned char* at = find_record(uc->uc_mcontext, ESR_MAGIC, sizeof(esr_context))) {
    esr_context record;
    std::memcpy(&record, at, sizeof record);
    const uint64_t exception_class = (record.esr >> 26) & 0x3F;
    if (exception_class == 0x20 || exception_class == 0x21) return 8;
    if (exception_class == 0x24 || exception_class == 0x25) return (record.esr & (1u << 6)) ? 1 : 0;
  }
  // Without it (the emulator writes none): a fault at the instruction's own address is a fetch, and
  // otherwise the instruction, which was fetched, tells. It is read without faulting all the same.
  if (uc->uc_mcontext.fault_address == uc->uc_mcontext.pc) return 8;
  uint32_t instruction = 0;
  SIZE_T got = 0;
  if (!ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(uc->uc_mcontext.pc), &instruction,
                         sizeof instruction, &got))
    return 0;
  return writes_memory(instruction) ? 1 : 0;
}

// An instruction that only the system may run is undefined here: it raises SIGILL, never a
// protection fault of the kernel's own.
bool at_privileged_instruction(const ucontext_t*) { return false; }

}  // namespace posix_layer
