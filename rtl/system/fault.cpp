// The fault filter: installed for the run, it maps exceptions to run-time errors and resumes the
// faulting thread where the error is reported.
#include "fault.h"

#include "arch/fault_callers.h"
#include "arch/fault_entry.h"
#include "arch/prefetch.h"
#include "arch/processor_fault.h"
#include "cleanup.h"
#include "error_numbers.h"
#include "failure.h"
#include "lineinfo/lineinfo.h"
#include "report.h"

namespace paramlab {

uint8_t EXCEPTLEVEL = 0;
bool FAULT_TAKEN = false;
void* EXCEPTEIP[MAXEXCEPTLEVEL];
uint8_t EXCEPTERROR[MAXEXCEPTLEVEL];
bool RESETFPU[MAXEXCEPTLEVEL];
uint16_t ENTRYSTACKSEGMENT = 0;

namespace {

// The stack pointer at each pending fault: the frames of the run that faulted lie above it. (Its
// frame pointer may hold anything: code without frame records uses it as it likes.)
uintptr_t EXCEPTSP[MAXEXCEPTLEVEL];

}  // namespace

void INSTALL_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(FAULT_FILTER); }
void REMOVE_EXCEPTION_HANDLERS() { SetUnhandledExceptionFilter(nullptr); }

DWORD SSE_TRAP_CODE(uint32_t sse_status) {
  // The flags an unmasked exception raised (bits 0-5) whose masks (bits 7-12) are clear, the first
  // in the order the processor gives them precedence.
  const uint32_t raised = sse_status & ~(sse_status >> 7) & 0x3F;
  if (raised & 0x01) return STATUS_FLOAT_INVALID_OPERATION;
  if (raised & 0x04) return STATUS_FLOAT_DIVIDE_BY_ZERO;
  if (raised & 0x02) return STATUS_FLOAT_DENORMAL_OPERAND;
  if (raised & 0x08) return STATUS_FLOAT_OVERFLOW;
  if (raised & 0x10) return STATUS_FLOAT_UNDERFLOW;
  if (raised & 0x20) return STATUS_FLOAT_INEXACT_RESULT;
  return STATUS_FLOAT_INVALID_OPERATION;
}

FAULT_MAPPING MAP_EXCEPTION_CODE(DWORD code) {
  switch (code) {
    case STATUS_ACCESS_VIOLATION: return {0, true};
    case STATUS_ILLEGAL_INSTRUCTION: return {run_error::access_violation, true};
    case STATUS_ARRAY_BOUNDS_EXCEEDED: return {run_error::range_check, false};
    case STATUS_FLOAT_DENORMAL_OPERAND: return {run_error::float_underflow, true};
    case STATUS_FLOAT_DIVIDE_BY_ZERO: return {run_error::division_by_zero, true};
    case STATUS_FLOAT_INEXACT_RESULT: return {run_error::invalid_float_operation, true};
    case STATUS_FLOAT_INVALID_OPERATION: return {run_error::invalid_float_operation, true};
    case STATUS_FLOAT_OVERFLOW: return {run_error::float_overflow, true};
    case STATUS_FLOAT_STACK_CHECK: return {run_error::invalid_float_operation, true};
    case STATUS_FLOAT_UNDERFLOW: return {run_error::float_underflow, true};
    case STATUS_INTEGER_DIVIDE_BY_ZERO: return {run_error::division_by_zero, true};
    case STATUS_INTEGER_OVERFLOW: return {run_error::arithmetic_overflow, false};
    case STATUS_PRIVILEGED_INSTRUCTION: return {run_error::privileged_instruction, false};
    case STATUS_STACK_OVERFLOW: return {run_error::stack_overflow, false};
    case STATUS_CONTROL_C_EXIT: return {run_error::unhandled_exception, true};
    default:
      // Error severity: both top bits set.
      if ((code & 0xC0000000u) == 0xC0000000u) return {run_error::unhandled_exception, true};
      return {run_error::no_wide_functions, true};
  }
}

LONG WINAPI FAULT_FILTER(PEXCEPTION_POINTERS EXCEPTINFO) {
  PEXCEPTION_RECORD record = EXCEPTINFO->ExceptionRecord;
  CONTEXT& context = *EXCEPTINFO->ContextRecord;
  if (CONTEXT_STACK_SEGMENT(context) != ENTRYSTACKSEGMENT) return EXCEPTION_CONTINUE_SEARCH;

  // An SSE trap may come as one code for them all (64-bit Windows): its flags say which it was.
  DWORD code = record->ExceptionCode;
  if (code == STATUS_FLOAT_MULTIPLE_TRAPS || code == STATUS_FLOAT_MULTIPLE_FAULTS)
    code = SSE_TRAP_CODE(CONTEXT_SSE_STATUS(context));
  FAULT_MAPPING mapping = MAP_EXCEPTION_CODE(code);
  if (record->ExceptionCode == STATUS_ACCESS_VIOLATION) {
    if (IS_PREFETCH(record->ExceptionAddress)) {
      // No error: the instruction runs again.
      record->ExceptionCode = 0;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    mapping.ERR = run_error::access_violation;
  }
  if (mapping.ERR == 0 || EXCEPTLEVEL >= MAXEXCEPTLEVEL) return EXCEPTION_CONTINUE_SEARCH;
  // Before anything of the fault is noted: the pending faults are the failing thread's alone.
  CLAIM_FAILURE();

  EXCEPTEIP[EXCEPTLEVEL] = record->ExceptionAddress;
  RESETFPU[EXCEPTLEVEL] = mapping.MUST_RESET_FPU;
  EXCEPTSP[EXCEPTLEVEL] = CONTEXT_SP(context);
  EXCEPTERROR[EXCEPTLEVEL] = PREPARE_FAULT_RESUME(EXCEPTLEVEL, mapping.ERR, context);
  EXCEPTLEVEL += 1;
  FAULT_TAKEN = true;
  SET_CONTEXT_IP(context, reinterpret_cast<uintptr_t>(&JUMPTOHANDLEERRORFRAME));
  record->ExceptionCode = 0;
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace paramlab

using namespace paramlab;

extern "C" void JUMPTOHANDLEERRORFRAME_BODY(void* fault_frame) {
  if (EXCEPTLEVEL > 0) --EXCEPTLEVEL;
  void* ADDR = EXCEPTEIP[EXCEPTLEVEL];
  const uint8_t ERR = EXCEPTERROR[EXCEPTLEVEL];
  // The floating-point unit was set up as at start-up on the way here, whatever the fault left.
  void* record[2] = {nullptr, nullptr};
  void* frame = FAULT_FRAME(EXCEPTLEVEL, fault_frame, record);
  // The report may run on a spare stack; the frames of the run that faulted lie above this one.
  FAULTSTACKLOW = EXCEPTSP[EXCEPTLEVEL];
  // The faulting instruction is no call: an exception cannot be unwound through its function's
  // tables, so a fault ends the program at once instead of unwinding into clean-up frames.
  CLEANUPFRAMES() = 0;
  // The report names the statement of the faulting instruction itself, not the one before it.
  FAULTADDR = ADDR;
  HANDLEERRORADDRFRAME(ERR, ADDR, frame);
}
