// The context record of a thread on 64-bit ARM: the registers a fault needs, as the layer fills them in.
#pragma once

// X holds x0 to x28; the frame pointer (x29) and the link register (x30) have names of their own.
// The floating-point control and status registers come from the signal frame's records; the
// vector registers are left out, since nothing the runtime does at a fault reads them.
typedef struct _CONTEXT {
  DWORD ContextFlags;
  DWORD Cpsr;
  DWORD64 X[29];
  DWORD64 Fp;
  DWORD64 Lr;
  DWORD64 Sp;
  DWORD64 Pc;
  DWORD Fpcr;
  DWORD Fpsr;
} CONTEXT, *PCONTEXT;
#define CONTEXT_CONTROL 0x00400001
