// Failures on request, for the tests of a build with PARAMLAB_INJECT: the n-th call of one layer
// function fails with a chosen Windows error. In other builds nothing is counted and nothing fails.
#pragma once

#include "posix_winapi.h"

namespace posix_layer {

// The functions whose calls can be made to fail: the `inject` lines of osapi_functions.inc, under
// their Windows names, which the tests write too.
#define PARAMLAB_INJECT_CALL_inject(name) name,
#define PARAMLAB_INJECT_CALL_no_inject(name)
enum class Call : unsigned {
#define OSAPI_FUNCTION(module, injection, result, name, parameters) PARAMLAB_INJECT_CALL_##injection(name)
#include "osapi_functions.inc"
  count
};
#undef PARAMLAB_INJECT_CALL_no_inject
#undef PARAMLAB_INJECT_CALL_inject

#if defined(PARAMLAB_INJECT)
// Counts a call; the error it is to fail with, or 0 to go on. The environment chooses the failure:
// PARAMLAB_INJECT=NAME:N:ERROR fails the N-th call of NAME (from 1) with ERROR (decimal).
DWORD injected_error(Call call);
// Writes "NAME COUNT" lines of the calls made to the file PARAMLAB_INJECT_COUNTS names, if set.
void report_injection_counts();
#else
inline DWORD injected_error(Call) { return 0; }
inline void report_injection_counts() {}
#endif

}  // namespace posix_layer
