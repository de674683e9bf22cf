// The name a report shows for a symbol of the executable.
#pragma once

#include <string_view>

#include "paramlab.h"

namespace paramlab {

// The name a report shows for a symbol: demangled, without its parameter list and qualifiers
// (so "_ZN8paramlab11HANDLEERROREi" gives "HANDLEERROR"). Plain C names stay as they are, and so
// do names this reader does not know. Allocates nothing.
void plain_function_name(std::string_view symbol, ShortString& plain);

}  // namespace paramlab
