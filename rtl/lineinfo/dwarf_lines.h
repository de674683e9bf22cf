// DWARF line tables read from untrusted bytes: where a code address lies in the source.
#pragma once

#include <cstdint>

#include "byte_cursor.h"
#include "paramlab.h"

namespace paramlab {

// The sections a line table reads: .debug_line, and the string sections its names may lie in.
struct LineSections {
  Bytes line, line_str, str;
};

// Every unit of the line table reads to its end, and there is at least one row in all.
bool readable_line_tables(const LineSections& sections);

// The source file and line of the row whose stretch of code holds pc; of rows at one address the
// last counts. The file comes with the directory it was recorded with, but not with the
// compilation directory (entry 0), which names the build directory. False when no row holds pc.
// Allocates nothing.
bool find_line(const LineSections& sections, uint64_t pc, ShortString& source, int32_t& line);

}  // namespace paramlab
