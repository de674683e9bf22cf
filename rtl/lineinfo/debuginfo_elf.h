// The reader of an ELF image's debug information (64-bit, or 32-bit i386): the DWARF line table and the ELF symbol table, allocating nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debuginfo.h"

namespace paramlab {

void fetch_elf_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);
// The DWARF line table and the ELF symbol table, by readers that allocate nothing: the result is
// held in static storage, valid until the next open.
const DebugInfo* open_elf_debug_info(const uint8_t* bytes, size_t length);

}  // namespace paramlab
