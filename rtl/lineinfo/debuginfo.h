// The debug information of an executable image held in memory: what each reader offers, and how it fetches the parts it
// reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "paramlab.h"

namespace paramlab {

// What the debug information knows of one code address; empty strings and line 0 mean unknown.
// Fixed-size, so that a look-up allocates nothing.
struct CodeLocation {
  ShortString function;  // the plain name: no parameter list, no mangling, no qualification
  ShortString source;    // as recorded at build time: relative to the repository for our own files
  int32_t line = 0;
};

// A return address names the statement that made the call (the byte before it is looked up, so a
// call that ends its function still counts as that function's); a fault address names the
// statement of the faulting instruction itself.
enum class AddressKind { return_address, fault_address };

class DebugInfo {
 public:
  virtual ~DebugInfo() = default;
  // False when nothing is known of the address.
  virtual bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const = 0;
};

// Brings in `count` bytes of the image at `offset`, into the same place of the caller's copy.
using FetchBytes = std::function<void(size_t offset, size_t count)>;

// Every reader has two functions (debuginfo_elf.h, debuginfo_pe.h):
// - fetch_*_debug_parts fetches what it needs of an image of `length` bytes, whose copy starts at
//   `image` and holds what was fetched so far: the headers, and from them the symbols and the debug
//   sections, so that the rest of the file is never read. Every range asked for lies inside the
//   image; where the headers are damaged, fetching stops and the reader finds no line information.
// - open_*_debug_info reads the line tables and symbols of an image of `length` bytes, which must
//   stay valid as long as the result: null when the image holds no line information or is damaged.
//   The bytes are untrusted: every offset and length is checked against them.

}  // namespace paramlab
