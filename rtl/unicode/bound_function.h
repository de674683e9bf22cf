// The one late binding of an optional system function: its address in a library, typed as the function it is named
// after.
#pragma once

#include "osapi.h"

namespace paramlab {

// The function `name` of `module` as a pointer of type F (decltype(&TheFunction)), or null when
// the module has none. The wide functions of the selection, the system's string storage and the
// 64-bit positioning are all bound through it.
template <class F>
F bound_function(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace paramlab
