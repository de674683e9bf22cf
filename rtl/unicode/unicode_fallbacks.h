// The fallbacks of the wide functions over the 8-bit ones, for a system without either the wide functions or the
// Unicode layer library.
#pragma once

#include "osapi.h"

namespace paramlab {

// The fallbacks over the 8-bit functions, for a system without the wide ones and without the
// Unicode layer library: FAKE_ and the name of the variable they stand in for, each of the type of
// that variable's system function.
#define WIDE_FUNCTION(library, name, variable, selection) \
  WIDE_WITH_FALLBACK_##selection(decltype(name) FAKE_##variable;)
#include "wide_functions.inc"

}  // namespace paramlab
