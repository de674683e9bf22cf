// The debug information of an executable image held in memory: what each platform's reader offers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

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

// Fetches what the reader needs of an image of `length` bytes, whose copy starts at `image` and
// holds what was fetched so far: the headers, and from them the symbols and the debug sections,
// so that the rest of the file is never read. Every range asked for lies inside the image; where
// the headers are damaged, fetching stops and the reader finds no line information.
void fetch_elf_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);
void fetch_pe_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);
void fetch_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch);

// Read the line tables and symbols of an executable image of `length` bytes, which must stay
// valid as long as the result. Null when the image holds no line information or is damaged.
// The bytes are untrusted: every offset and length is checked against them.
// The DWARF line table and the ELF symbol table, by readers that allocate nothing: the result is
// held in static storage, valid until the next open.
const DebugInfo* open_elf_debug_info(const uint8_t* bytes, size_t length);
// DWARF lines and COFF symbols; load_address is where the image lies in memory when the system
// moved it from its base (0: at its base).
std::unique_ptr<DebugInfo> open_pe_debug_info(const uint8_t* bytes, size_t length, uint64_t load_address = 0);
// The reader of this platform's executables; what it returns stays valid until the next open.
const DebugInfo* open_debug_info(const uint8_t* bytes, size_t length);

// The name by which the running executable itself is opened (the program's own image, never a
// name from its arguments, which may be cut or name another file): its length in UTF-16 units,
// or 0 when it has none that fits the capacity.
int32_t running_executable_name(char16_t* name, int32_t capacity);

// The name a report shows for a symbol: demangled, without its parameter list and qualifiers
// (so "_ZN8paramlab11HANDLEERROREi" gives "HANDLEERROR"). Plain C names stay as they are, and so
// do names this reader does not know. Allocates nothing.
void plain_function_name(std::string_view symbol, ShortString& plain);

}  // namespace paramlab
