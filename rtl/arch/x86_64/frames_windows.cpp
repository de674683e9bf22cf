// The frames of 64-bit Windows: the compiler's code sets no frame record that a chain could follow
// (its frame pointer lies below the saved registers), so the walk takes the system unwinder's steps
// through each routine's unwind data, from a context captured where an error is raised or from the
// context of a fault.
#include "arch/x86_64/frames_windows.h"

#include "arch/frames.h"

// The routine whose frame ends every walk, as a chain of records ends there: EXE_ENTRY notes itself
// here (a program links it, the runtime's own tests do not).
extern "C" uintptr_t WALK_END_ROUTINE;
uintptr_t WALK_END_ROUTINE = 0;

namespace paramlab {

namespace {

// The frames a walk makes: as many as the longest report shows, in four tables used in turn (a
// report of one error can be under way while another is raised, in an exit procedure or the hook).
constexpr size_t MAX_MADE = 258;
constexpr size_t TABLES = 4;
MadeFrame tables[TABLES][MAX_MADE];
volatile long next_table = 0;

// The unwind data's frame register (UNWIND_INFO: its fourth byte, the register in the low four
// bits and the offset in sixteens in the high four), 0 when the routine has none.
uintptr_t frame_register_base(const CONTEXT& context, DWORD64 image_base, const RUNTIME_FUNCTION* function) {
  const auto* info = reinterpret_cast<const uint8_t*>(image_base + function->UnwindData);
  const unsigned reg = info[3] & 0x0F;
  if (reg == 0) return 0;
  const DWORD64* registers = &context.Rax;  // Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi, R8..R15
  return static_cast<uintptr_t>(registers[reg] - 16 * (info[3] >> 4));
}

// One step of the unwinder: the registers of the caller of context's routine. The stack words it
// reads lie in [low, high), or the step is refused, so that no read can fault: the stack pointer,
// and the frame register the routine's stack pointer is computed from, are checked before it.
bool step(CONTEXT& context, uintptr_t low, uintptr_t high) {
  const uintptr_t sp = context.Rsp;
  if (sp % 8 != 0 || sp < low || sp + 8 > high) return false;
  DWORD64 image_base = 0;
  RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
  if (!function) {
    // A routine without unwind data keeps nothing on the stack: its return address is on top.
    context.Rip = *reinterpret_cast<const DWORD64*>(sp);
    context.Rsp = sp + 8;
  } else {
    const uintptr_t base = frame_register_base(context, image_base, function);
    if (base != 0 && (base % 8 != 0 || base < low || base + 8 > high)) return false;
    void* handler_data = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data, &establisher,
                     nullptr);
  }
  return context.Rsp > sp && context.Rsp <= high;
}

bool in_entry(DWORD64 ip) {
  if (WALK_END_ROUTINE == 0) return false;
  DWORD64 image_base = 0;
  const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(ip, &image_base, nullptr);
  return function && image_base + function->BeginAddress == WALK_END_ROUTINE;
}

// The stack of the calling thread (its thread block: the base at 8, the committed limit at 16).
void own_stack(uintptr_t& low, uintptr_t& high) {
  asm("movq %%gs:8, %0" : "=r"(high));
  asm("movq %%gs:16, %0" : "=r"(low));
}

}  // namespace

MadeFrame* WALK_FROM_CONTEXT(CONTEXT& context, uintptr_t low, uintptr_t high) {
  MadeFrame* table = tables[static_cast<unsigned long>(InterlockedIncrement(&next_table)) % TABLES];
  size_t made = 0;
  while (made < MAX_MADE && step(context, low, high) && context.Rip != 0) {
    table[made] = {nullptr, reinterpret_cast<void*>(context.Rip), static_cast<uintptr_t>(context.Rsp - 8)};
    if (made > 0) table[made - 1].caller = &table[made];
    ++made;
    // The body's caller: its frame is where every walk ends, as a chain of records ends there.
    if (in_entry(context.Rip)) break;
  }
  return made > 0 ? table : nullptr;
}

void* CALLING_FRAME() {
  CONTEXT context;
  RtlCaptureContext(&context);
  uintptr_t low, high;
  own_stack(low, high);
  // The first step leaves this routine for the one whose frame is wanted.
  if (!step(context, low, high)) return nullptr;
  return WALK_FROM_CONTEXT(context, low, high);
}

uintptr_t FRAME_PLACE(void* frame) {
  return MADE_FRAME(frame) ? static_cast<MadeFrame*>(frame)->place : reinterpret_cast<uintptr_t>(frame);
}

bool MADE_FRAME(const void* frame) {
  const auto* p = static_cast<const char*>(frame);
  const auto* begin = reinterpret_cast<const char*>(tables);
  return p >= begin && p < begin + sizeof tables;
}

}  // namespace paramlab
