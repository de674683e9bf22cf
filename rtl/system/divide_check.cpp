// Integer division by zero on 64-bit ARM, where the processor does not fault on it (the quotient is
// simply 0): program bodies are compiled with the compiler's check of every divisor, which calls
// here when it is zero, and the run ends with the run-time error of the dividing statement.
//
// A call rather than a trap instruction: the check's call leaves a frame record and a return address
// inside the dividing statement, so the error is located and reported as a range error is, by an
// ordinary call, and no trap signal has to be told apart from a debugger's breakpoint.
#include "arch/frames.h"
#include "error_numbers.h"
#include "errors.h"

using namespace paramlab;

// The compiler's names for the check's failure, as it calls them when the check may not go on
// (-fno-sanitize-recover) and when it may; neither returns. The arguments (the source location and
// the operands) are not needed: the return address names the statement.
extern "C" [[noreturn, gnu::noinline]] void __ubsan_handle_divrem_overflow_abort(void*, void*, void*) {
  HANDLEERRORFRAME(run_error::division_by_zero, CALLING_FRAME());
}

extern "C" [[noreturn, gnu::noinline]] void __ubsan_handle_divrem_overflow(void*, void*, void*) {
  HANDLEERRORFRAME(run_error::division_by_zero, CALLING_FRAME());
}
