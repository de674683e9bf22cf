// Opening a text file by name.
#pragma once

#include "paramlab.h"

namespace paramlab {

// Opens a text file by name, for its MODE: FMINPUT, FMOUTPUT (created or truncated) or FMAPPEND.
void FILEOPENFUNC(TEXTREC& file);

}  // namespace paramlab
