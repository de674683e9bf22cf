// The executables of this platform: the reader of their debug information, and the name the running one is opened by.
#pragma once

#include <cstddef>
#include <cstdint>

#include "debuginfo.h"

namespace paramlab {

// The reader of this platform's executables, each system's in its own source
// (executable_<system>.cpp); what open_debug_info returns stays valid until the next open.
void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);
const DebugInfo* open_debug_info(const uint8_t* bytes, size_t length);

// The name by which the running executable itself is opened (the program's own image, never a
// name from its arguments, which may be cut or name another file): its length in UTF-16 units,
// or 0 when it has none that fits the capacity.
int32_t running_executable_name(char16_t* name, int32_t capacity);

// Whether the running executable is opened as the program starts instead of when a report first
// needs it: where opening a file by name takes a lock that the failing program may hold.
extern const bool OPEN_EXECUTABLE_AT_START;

}  // namespace paramlab
