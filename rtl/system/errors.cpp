// Run-time checks and run-time errors: where an error is located, and how it ends the program.
#include "errors.h"

#include "arch/frames.h"
#include "cleanup.h"
#include "error_numbers.h"
#include "failure.h"
#include "report.h"

namespace paramlab {

uint16_t ERRORCODE = 0;
void* ERRORADDR = nullptr;
void* ERRORBASE = nullptr;
TERRORPROC ERRORPROC = nullptr;
bool STACKERROR = false;

uint8_t ERROR_EXIT_CODE(uint32_t number) {
  // An error never ends the program with the code of success.
  uint8_t code = static_cast<uint8_t>(number);
  return code != 0 ? code : 255;
}

// Each routine below keeps its own frame record (never inlined, never a sibling call), since the
// report locates the error from it.

namespace {

// The error whose ERRORPROC call is running, if any: an error raised inside the hook stands for
// nothing of its own, the program goes on with this one, and the hook is not called again.
struct PendingError {
  int32_t ERRNO;
  void* ADDR;
  void* FRAME;
};
const PendingError* IN_ERRORPROC = nullptr;

}  // namespace

[[gnu::noinline]] void HANDLEERRORADDRFRAME(int32_t ERRNO, void* ADDR, void* FRAME) {
  CLAIM_FAILURE();
  // The report is the last thing the run does: a failure inside it cuts it short, and the first
  // error's number and exit code stand. Only the dump's own catching frame ends the dump alone
  // (a fault unwinds nothing: it leaves no clean-up frame active). The report of a fault unwinds
  // nothing at all: raising the exception would allocate, and the unwinder takes a lock.
  if (REPORTING && (!DUMPING || CLEANUPFRAMES() == 0 || FAULTSTACKLOW != UINTPTR_MAX)) END_CUT_REPORT();
  if (IN_ERRORPROC) {
    ERRNO = IN_ERRORPROC->ERRNO, ADDR = IN_ERRORPROC->ADDR, FRAME = IN_ERRORPROC->FRAME;
    // The hook's own clean-up frames lie below the error's frames and are left behind.
    CLEANUPFRAMES() = 0;
  } else if (ERRORPROC && !REPORTING) {
    const PendingError pending{ERRNO, ADDR, FRAME};
    IN_ERRORPROC = &pending;
    ERRORPROC(ERRNO, ADDR, FRAME);
    IN_ERRORPROC = nullptr;
  }
  ERRORCODE = static_cast<uint16_t>(ERRNO);
  ERRORADDR = ADDR;
  ERRORBASE = FRAME;
  if (CLEANUPFRAMES() > 0) {
    // The frames below the routine that holds the outermost clean-up frame are gone by the time
    // the report walks the stack (it would read whatever has been written there since): the walk
    // starts at the first frame that stays. Each step rises, or the walk ends.
    const auto base = reinterpret_cast<uintptr_t>(CLEANUPBASE());
    while (ERRORBASE && FRAME_PLACE(ERRORBASE) < base) {
      void* caller = GET_CALLER_FRAME(ERRORBASE);
      ERRORBASE = caller && FRAME_PLACE(caller) > FRAME_PLACE(ERRORBASE) ? caller : nullptr;
    }
    throw RunErrorUnwind{};
  }
  HALT(ERROR_EXIT_CODE(ERRORCODE));
}

[[gnu::noinline]] void HANDLEERRORFRAME(int32_t ERRNO, void* FRAME) {
  HANDLEERRORADDRFRAME(ERRNO, GET_CALLER_ADDR(FRAME), GET_CALLER_FRAME(FRAME));
}

[[gnu::noinline]] void HANDLEERROR(int32_t ERRNO) { HANDLEERRORFRAME(ERRNO, CALLING_FRAME()); }

[[gnu::noinline]] void RUNERROR(uint16_t W) {
  CLAIM_FAILURE();
  ERRORCODE = W;
  ERRORADDR = __builtin_return_address(0);
  ERRORBASE = GET_CALLER_FRAME(CALLING_FRAME());
  HALT(ERROR_EXIT_CODE(W));
}

[[gnu::noinline]] void range_error() { HANDLEERRORFRAME(run_error::range_check, CALLING_FRAME()); }

[[gnu::noinline]] void overflow_error() { HANDLEERRORFRAME(run_error::arithmetic_overflow, CALLING_FRAME()); }

// Called by io_check only when INOUTRES is not 0; its frame record leads to the statement.
[[gnu::noinline]] void io_check_failed() {
  uint16_t result = INOUTRES();
  INOUTRES() = 0;
  HANDLEERRORFRAME(result, CALLING_FRAME());
}

[[gnu::noinline]] void stack_check(uint32_t STACK_SIZE) {
  if (STACKERROR) return;
  // Pointer-wide arithmetic: the stack of a 64-bit process lies far above 4 GiB.
  uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  uintptr_t need = static_cast<uintptr_t>(STACK_SIZE) + 16384u;
  if (sp <= need || sp - need <= STACKBOTTOM()) {
    STACKERROR = true;
    HANDLEERROR(run_error::stack_overflow);
  }
}

void DOUNHANDLEDEXCEPTION() {
  if (ERRORADDR) HALT(ERROR_EXIT_CODE(ERRORCODE));
  RUNERROR(run_error::unhandled_exception);
}

}  // namespace paramlab
