// The reader of a PE image's debug information: the DWARF line table and the COFF symbols.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debuginfo.h"

namespace paramlab {

void fetch_pe_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);
// DWARF lines and COFF symbols; load_address is where the image lies in memory when the system
// moved it from its base (0: at its base). What it returns stays valid until the next open.
const DebugInfo* open_pe_debug_info(const uint8_t* bytes, size_t length, uint64_t load_address = 0);

}  // namespace paramlab
