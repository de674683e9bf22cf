// The per-thread block where the compiler's thread-local storage holds it.
#include "thread_vars.h"

namespace paramlab {

constinit thread_local ThreadVars THREADVARS{};

}  // namespace paramlab
