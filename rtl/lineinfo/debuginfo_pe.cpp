// Debug information of a PE image in memory: the DWARF line tables and the COFF symbol table.
// The image is untrusted: every read goes through a cursor that checks it against the bytes.
// Nothing here allocates: a report after any fault, the heap's lock held or the heap broken, reads it.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "debuginfo_pe.h"
#include "dwarf_lines.h"
#include "symbol_name.h"

namespace paramlab {

namespace {

// The machine field of an image for i386.
constexpr uint16_t MACHINE_I386 = 0x14C;

// The name of the section whose header starts at h: up to eight bytes, or "/n", a long name at
// offset n of the string table.
std::string_view section_name(Cursor h, Bytes strings) {
  if (h.left() < 8) return {};
  const char* raw = reinterpret_cast<const char*>(h.here());
  std::string_view name(raw, strnlen(raw, 8));
  if (name.size() > 1 && name[0] == '/') {
    uint64_t offset = 0;
    for (char c : name.substr(1))
      offset = c >= '0' && c <= '9' && offset < 1u << 28 ? offset * 10 + (c - '0') : ~uint64_t{0};
    name = string_at(strings, offset);
  }
  return name;
}

struct Section {
  std::string_view name;
  uint32_t address;  // relative to the image base
  uint32_t size;
  Bytes bytes;  // its contents in the file (may be shorter than size)
};

class PeDebugInfo final : public DebugInfo {
 public:
  bool load(const uint8_t* bytes, size_t length, uint64_t load_address);
  bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const override;

 private:
  Section section_at(unsigned i) const;
  bool section(std::string_view name, Section& found) const;
  void function_at(uint64_t pc, ShortString& plain) const;

  Bytes image_;
  uint64_t image_base_ = 0;
  bool i386_naming_ = false;  // the image's C names carry i386's decoration
  uint64_t moved_by_ = 0;     // how far the system moved the image from its base, to be taken off
  const uint8_t* section_headers_ = nullptr;  // 40 bytes a section, all inside the image
  unsigned section_count_ = 0;
  Bytes symbols_;       // the COFF symbol table, 18 bytes a symbol
  Bytes string_table_;  // the COFF string table, its length word included
  LineSections lines_;
};

bool PeDebugInfo::load(const uint8_t* bytes, size_t length, uint64_t load_address) {
  *this = PeDebugInfo();
  image_ = {bytes, length};
  Cursor dos(bytes, length);
  if (dos.u16() != 0x5A4D) return false;  // "MZ"
  Cursor at_lfanew = dos;
  if (!at_lfanew.skip(0x3C - 2)) return false;
  uint32_t pe_offset = at_lfanew.u32();
  if (pe_offset >= length) return false;
  Cursor pe(bytes + pe_offset, length - pe_offset);
  if (pe.u32() != 0x00004550) return false;  // "PE\0\0"
  i386_naming_ = pe.u16() == MACHINE_I386;
  uint16_t section_count = pe.u16();
  pe.u32();  // time stamp
  uint32_t symbol_offset = pe.u32();
  uint32_t symbol_count = pe.u32();
  uint16_t optional_size = pe.u16();
  pe.u16();  // characteristics
  Cursor optional = pe;
  if (!pe.skip(optional_size)) return false;
  uint16_t magic = optional.u16();
  if (magic == 0x10B) {  // PE32
    optional.skip(26);
    image_base_ = optional.u32();
  } else if (magic == 0x20B) {  // PE32+
    optional.skip(22);
    image_base_ = optional.fixed(8);
  } else {
    return false;
  }
  if (!optional.ok()) return false;
  if (load_address != 0) moved_by_ = load_address - image_base_;

  // The symbol table and, right after it, the string table that long section names point into.
  uint64_t symbols_size = static_cast<uint64_t>(symbol_count) * 18;
  if (symbol_offset != 0 && symbol_offset <= length && symbols_size <= length - symbol_offset) {
    symbols_ = {bytes + symbol_offset, static_cast<size_t>(symbols_size)};
    size_t strings_at = symbol_offset + static_cast<size_t>(symbols_size);
    Cursor strings(bytes + strings_at, length - strings_at);
    uint32_t strings_size = strings.u32();
    if (strings.ok() && strings_size >= 4 && strings_size <= length - strings_at)
      string_table_ = {bytes + strings_at, strings_size};
  }

  section_headers_ = pe.here();
  if (!pe.skip(uint64_t{40} * section_count)) return false;
  section_count_ = section_count;
  auto bytes_of = [this](std::string_view name) {
    Section s;
    return section(name, s) ? s.bytes : Bytes{};
  };
  lines_ = {bytes_of(".debug_line"), bytes_of(".debug_line_str"), bytes_of(".debug_str")};
  return lines_.line.size > 0 && readable_line_tables(lines_);
}

// The header of section i (below section_count_), read where it lies.
Section PeDebugInfo::section_at(unsigned i) const {
  Cursor h(section_headers_ + uint64_t{40} * i, 40);
  Section s;
  s.name = section_name(h, string_table_);
  h.skip(8);
  uint32_t virtual_size = h.u32();
  s.address = h.u32();
  uint32_t raw_size = h.u32();
  uint32_t raw_offset = h.u32();
  s.size = virtual_size != 0 ? virtual_size : raw_size;
  uint32_t in_file = s.size < raw_size ? s.size : raw_size;
  if (raw_offset <= image_.size && in_file <= image_.size - raw_offset) s.bytes = {image_.data + raw_offset, in_file};
  return s;
}

bool PeDebugInfo::section(std::string_view name, Section& found) const {
  for (unsigned i = 0; i < section_count_; ++i) {
    found = section_at(i);
    if (found.name == name) return true;
  }
  return false;
}

// The function symbol with the greatest start at or below pc in the section that holds pc.
void PeDebugInfo::function_at(uint64_t pc, ShortString& plain) const {
  Section code;
  unsigned code_index = 0;
  for (; code_index < section_count_; ++code_index) {
    code = section_at(code_index);
    uint64_t start = image_base_ + code.address;
    if (pc >= start && pc - start < code.size) break;
  }
  if (code_index == section_count_) return;
  uint64_t best_start = 0;
  std::string_view best;
  Cursor c(symbols_.data, symbols_.size);
  while (c.left() >= 18) {
    const uint8_t* sym = c.here();
    c.skip(8);
    uint32_t value = c.u32();
    int16_t section_number = static_cast<int16_t>(c.u16());
    uint16_t type = c.u16();
    uint8_t storage = c.u8();
    uint8_t aux = c.u8();
    c.skip(std::min<uint64_t>(static_cast<uint64_t>(aux) * 18, c.left()));
    // Functions, external or static, and the external labels of assembly code, which carry no type.
    bool is_function = storage == 2 || (storage == 3 && (type & 0x30) == 0x20);
    if (!is_function || section_number != static_cast<int>(code_index) + 1) continue;
    uint64_t start = image_base_ + code.address + value;
    if (start > pc || (!best.empty() && start <= best_start)) continue;
    std::string_view name;
    if (sym[0] == 0 && sym[1] == 0 && sym[2] == 0 && sym[3] == 0) {
      Cursor offset(sym + 4, 4);
      name = string_at(string_table_, offset.u32());
    } else {
      name = std::string_view(reinterpret_cast<const char*>(sym), strnlen(reinterpret_cast<const char*>(sym), 8));
    }
    if (name.empty()) continue;
    best = name;
    best_start = start;
  }
  if (best.empty()) return;
  // i386's C naming: a leading underscore, and "@n" after a stdcall name. Other processors' names
  // are as the compiler gave them.
  std::string_view symbol(best);
  if (i386_naming_) {
    if (symbol[0] == '_') symbol.remove_prefix(1);
    size_t at = symbol.rfind('@');
    if (at != std::string_view::npos && at > 0 && symbol.substr(0, 2) != "_Z") symbol = symbol.substr(0, at);
  }
  plain_function_name(symbol, plain);
}

bool PeDebugInfo::find(uintptr_t address, AddressKind kind, CodeLocation& where) const {
  where = CodeLocation();
  // The byte before a return address lies in the call instruction.
  uint64_t pc = (kind == AddressKind::return_address && address > 0 ? address - 1 : address) - moved_by_;
  find_line(lines_, pc, where.source, where.line);
  function_at(pc, where.function);
  return where.function.LEN > 0 || where.source.LEN > 0;
}

// Held here, so that opening allocates nothing; each open replaces what an earlier one made.
PeDebugInfo opened;

}  // namespace

const DebugInfo* open_pe_debug_info(const uint8_t* bytes, size_t length, uint64_t load_address) {
  if (!bytes || !opened.load(bytes, length, load_address)) return nullptr;
  return &opened;
}

}  // namespace paramlab

namespace paramlab {

void fetch_pe_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  auto inside = [length](uint64_t offset, uint64_t count) { return offset <= length && count <= length - offset; };
  if (!inside(0, 0x40)) return;
  fetch(0, 0x40);
  Cursor dos(image, 0x40);
  if (dos.u16() != 0x5A4D) return;  // "MZ"
  dos.skip(0x3C - 2);
  uint32_t pe_offset = dos.u32();
  if (!inside(pe_offset, 24)) return;
  fetch(pe_offset, 24);
  Cursor file_header(image + pe_offset, 24);
  if (file_header.u32() != 0x00004550) return;  // "PE\0\0"
  file_header.u16();                            // machine
  uint16_t section_count = file_header.u16();
  file_header.u32();  // time stamp
  uint32_t symbol_offset = file_header.u32();
  uint32_t symbol_count = file_header.u32();
  uint16_t optional_size = file_header.u16();
  uint64_t headers_at = pe_offset + uint64_t{24};
  uint64_t headers_size = optional_size + uint64_t{40} * section_count;
  if (!inside(headers_at, headers_size)) return;
  fetch(headers_at, headers_size);

  // The symbol table, and the string table after it that long section names point into.
  uint64_t symbols_size = uint64_t{symbol_count} * 18;
  Bytes strings;
  if (symbol_offset != 0 && inside(symbol_offset, symbols_size + 4)) {
    fetch(symbol_offset, symbols_size + 4);
    uint64_t strings_at = symbol_offset + symbols_size;
    Cursor size_word(image + strings_at, 4);
    uint32_t strings_size = size_word.u32();
    if (strings_size > 4 && inside(strings_at, strings_size)) {
      fetch(strings_at + 4, strings_size - 4);
      strings = {image + strings_at, strings_size};
    }
  }

  Cursor sections(image + headers_at + optional_size, uint64_t{40} * section_count);
  for (unsigned i = 0; i < section_count; ++i) {
    Cursor h = sections;
    sections.skip(40);
    std::string_view name = section_name(h, strings);
    h.skip(8);
    uint32_t virtual_size = h.u32();
    h.u32();  // address
    uint32_t raw_size = h.u32();
    uint32_t raw_offset = h.u32();
    uint32_t in_file = virtual_size != 0 && virtual_size < raw_size ? virtual_size : raw_size;
    if ((name == ".debug_line" || name == ".debug_line_str" || name == ".debug_str") && inside(raw_offset, in_file))
      fetch(raw_offset, in_file);
  }
}

}  // namespace paramlab
