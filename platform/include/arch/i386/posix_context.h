// The context record of a thread on i386: the registers a fault needs, as the layer fills them in.
#pragma once

// The fields the runtime's i386 fault part reads on both systems. ExtendedRegisters is the
// processor's save area of the SSE unit (MXCSR at byte 24), valid when ContextFlags holds
// CONTEXT_EXTENDED_REGISTERS; the x87 registers are left out, since nothing the runtime does at a
// fault reads them.
typedef struct _CONTEXT {
  DWORD ContextFlags;
  DWORD SegGs, SegFs, SegEs, SegDs;
  DWORD Edi, Esi, Ebx, Edx, Ecx, Eax;
  DWORD Ebp, Eip, SegCs, EFlags, Esp, SegSs;
  BYTE ExtendedRegisters[512];
} CONTEXT, *PCONTEXT;
#define CONTEXT_CONTROL 0x00010001
#define CONTEXT_EXTENDED_REGISTERS 0x00010020
