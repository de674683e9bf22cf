// Debug information of a PE image in memory: the DWARF line tables and the COFF symbol table.
// The image is untrusted: every read goes through a cursor that checks it against the bytes.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "debuginfo.h"

namespace paramlab {

namespace {

// A bounded reader: past the end it yields zeros and stays at the end, so no loop outlives it.
class Cursor {
 public:
  Cursor() = default;
  Cursor(const uint8_t* begin, size_t size) : p_(begin), end_(begin + size) {}

  bool ok() const { return ok_; }
  bool at_end() const { return p_ >= end_; }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* here() const { return p_; }

  bool skip(uint64_t n) {
    if (!ok_ || n > left()) return fail();
    p_ += n;
    return true;
  }
  uint64_t fixed(unsigned size) {  // little-endian, size of 1 to 8 bytes
    if (!ok_ || size > 8 || size > left()) return fail();
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
    p_ += size;
    return v;
  }
  uint8_t u8() { return static_cast<uint8_t>(fixed(1)); }
  uint16_t u16() { return static_cast<uint16_t>(fixed(2)); }
  uint32_t u32() { return static_cast<uint32_t>(fixed(4)); }
  uint64_t uleb() {
    uint64_t v = 0;
    for (unsigned shift = 0; ok_; shift += 7) {
      if (at_end() || shift > 63) return fail();
      uint8_t b = *p_++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    return 0;
  }
  int64_t sleb() {
    uint64_t v = 0;
    unsigned shift = 0;
    uint8_t b = 0;
    do {
      if (!ok_ || at_end() || shift > 63) return static_cast<int64_t>(fail());
      b = *p_++;
      v |= static_cast<uint64_t>(b & 0x7F) << shift;
      shift += 7;
    } while (b & 0x80);
    if (shift < 64 && (b & 0x40)) v |= ~uint64_t{0} << shift;
    return static_cast<int64_t>(v);
  }
  // A zero-terminated string that ends inside the bytes.
  std::string_view cstr() {
    if (!ok_) return {};
    const void* nul = std::memchr(p_, 0, left());
    if (!nul) return fail(), std::string_view();
    std::string_view s(reinterpret_cast<const char*>(p_), static_cast<const uint8_t*>(nul) - p_);
    p_ += s.size() + 1;
    return s;
  }

 private:
  uint64_t fail() {
    ok_ = false;
    p_ = end_;
    return 0;
  }
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool ok_ = true;
};

struct Bytes {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// The string at offset of a string section, or empty when it does not end inside the section.
std::string_view string_at(Bytes section, uint64_t offset) {
  if (offset >= section.size) return {};
  Cursor c(section.data + offset, section.size - offset);
  return c.cstr();
}

// The name of the section whose header starts at h: up to eight bytes, or "/n", a long name at
// offset n of the string table.
std::string_view section_name(Cursor h, Bytes strings) {
  if (h.left() < 8) return {};
  const char* raw = reinterpret_cast<const char*>(h.here());
  std::string_view name(raw, strnlen(raw, 8));
  if (name.size() > 1 && name[0] == '/') {
    uint64_t offset = 0;
    for (char c : name.substr(1)) offset = c >= '0' && c <= '9' && offset < 1u << 28 ? offset * 10 + (c - '0') : ~uint64_t{0};
    name = string_at(strings, offset);
  }
  return name;
}

struct Section {
  std::string_view name;
  uint32_t address;  // relative to the image base
  uint32_t size;
  Bytes bytes;       // its contents in the file (may be shorter than size)
};

// One row of a line table: the state after an opcode that appends a row.
struct Row {
  uint64_t address = 0;
  uint64_t file = 0;
  int64_t line = 0;
  bool end_sequence = false;
};

struct FileEntry {
  std::string_view name;
  uint64_t directory = 0;
};

// The header of one line-number program, as far as the look-up needs it.
struct LineProgram {
  unsigned version = 0;
  unsigned offset_size = 4;
  unsigned min_instruction_length = 1;
  bool default_is_stmt = true;
  int line_base = 0;
  unsigned line_range = 1;
  unsigned opcode_base = 1;
  const uint8_t* standard_lengths = nullptr;
  std::vector<std::string_view> directories;
  std::vector<FileEntry> files;
  Cursor program;
};

enum : uint64_t {
  LNCT_path = 1,
  LNCT_directory_index = 2,
  FORM_block = 0x09,
  FORM_data1 = 0x0b,
  FORM_data2 = 0x05,
  FORM_data4 = 0x06,
  FORM_data8 = 0x07,
  FORM_data16 = 0x1e,
  FORM_string = 0x08,
  FORM_strp = 0x0e,
  FORM_udata = 0x0f,
  FORM_line_strp = 0x1f,
};

class PeDebugInfo final : public DebugInfo {
 public:
  bool load(const uint8_t* bytes, size_t length, uint64_t load_address);
  bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const override;
  // Every line program runs to its end and at least one row is there.
  bool validate() const;

 private:
  const Section* section(std::string_view name) const;
  bool read_value(Cursor& c, uint64_t form, unsigned offset_size, uint64_t& number, std::string_view& text) const;
  bool read_entries(Cursor& c, unsigned offset_size, std::vector<std::string_view>* dirs,
                    std::vector<FileEntry>* files) const;
  bool read_header(Cursor& unit, unsigned offset_size, LineProgram& lp) const;
  // Calls each(unit's program) for every unit of .debug_line; false when one cannot be read.
  template <class Each>
  bool for_each_unit(Each&& each) const;
  std::string source_name(const LineProgram& lp, uint64_t file) const;
  std::string function_at(uint64_t pc) const;

  Bytes image_;
  uint64_t image_base_ = 0;
  uint64_t moved_by_ = 0;  // how far the system moved the image from its base, to be taken off
  std::vector<Section> sections_;
  Bytes symbols_;      // the COFF symbol table, 18 bytes a symbol
  Bytes string_table_; // the COFF string table, its length word included
  Bytes line_, line_str_, str_;
};

bool PeDebugInfo::load(const uint8_t* bytes, size_t length, uint64_t load_address) {
  image_ = {bytes, length};
  Cursor dos(bytes, length);
  if (dos.u16() != 0x5A4D) return false;  // "MZ"
  Cursor at_lfanew = dos;
  if (!at_lfanew.skip(0x3C - 2)) return false;
  uint32_t pe_offset = at_lfanew.u32();
  if (pe_offset >= length) return false;
  Cursor pe(bytes + pe_offset, length - pe_offset);
  if (pe.u32() != 0x00004550) return false;  // "PE\0\0"
  pe.u16();  // machine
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

  for (unsigned i = 0; i < section_count; ++i) {
    Cursor h = pe;
    if (!pe.skip(40)) return false;
    Section s;
    s.name = section_name(h, string_table_);
    h.skip(8);
    uint32_t virtual_size = h.u32();
    s.address = h.u32();
    uint32_t raw_size = h.u32();
    uint32_t raw_offset = h.u32();
    s.size = virtual_size != 0 ? virtual_size : raw_size;
    uint32_t in_file = s.size < raw_size ? s.size : raw_size;
    if (raw_offset <= length && in_file <= length - raw_offset) s.bytes = {bytes + raw_offset, in_file};
    sections_.push_back(s);
  }
  auto bytes_of = [this](std::string_view name) {
    const Section* s = section(name);
    return s ? s->bytes : Bytes{};
  };
  line_ = bytes_of(".debug_line");
  line_str_ = bytes_of(".debug_line_str");
  str_ = bytes_of(".debug_str");
  return line_.size > 0;
}

const Section* PeDebugInfo::section(std::string_view name) const {
  for (const Section& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

// One attribute value of a directory or file entry (DWARF 5): a number or a string.
bool PeDebugInfo::read_value(Cursor& c, uint64_t form, unsigned offset_size, uint64_t& number,
                             std::string_view& text) const {
  number = 0;
  text = {};
  switch (form) {
    case FORM_string: text = c.cstr(); break;
    case FORM_line_strp: text = string_at(line_str_, c.fixed(offset_size)); break;
    case FORM_strp: text = string_at(str_, c.fixed(offset_size)); break;
    case FORM_udata: number = c.uleb(); break;
    case FORM_data1: number = c.u8(); break;
    case FORM_data2: number = c.u16(); break;
    case FORM_data4: number = c.u32(); break;
    case FORM_data8: number = c.fixed(8); break;
    case FORM_data16: c.skip(16); break;
    case FORM_block: c.skip(c.uleb()); break;
    default: return false;  // a form a line table header does not use: the unit cannot be read
  }
  return c.ok();
}

// The directory or file table of a DWARF 5 header: its entry format, then its entries.
bool PeDebugInfo::read_entries(Cursor& c, unsigned offset_size, std::vector<std::string_view>* dirs,
                               std::vector<FileEntry>* files) const {
  unsigned format_count = c.u8();
  uint64_t format[2 * 255];
  for (unsigned i = 0; i < format_count; ++i) {
    format[2 * i] = c.uleb();
    format[2 * i + 1] = c.uleb();
  }
  uint64_t count = c.uleb();
  // Every entry takes at least one byte; a count beyond them, or entries of no attributes, is damage.
  if (!c.ok() || (count > 0 && format_count == 0) || count > c.left()) return false;
  for (uint64_t n = 0; n < count && c.ok(); ++n) {
    FileEntry e;
    for (unsigned i = 0; i < format_count; ++i) {
      uint64_t number;
      std::string_view text;
      if (!read_value(c, format[2 * i + 1], offset_size, number, text)) return false;
      if (format[2 * i] == LNCT_path) e.name = text;
      else if (format[2 * i] == LNCT_directory_index) e.directory = number;
    }
    if (dirs) dirs->push_back(e.name);
    else files->push_back(e);
  }
  return c.ok();
}

bool PeDebugInfo::read_header(Cursor& unit, unsigned offset_size, LineProgram& lp) const {
  lp.version = unit.u16();
  if (lp.version < 2 || lp.version > 5) return false;
  if (lp.version >= 5) {
    unit.u8();  // address size: set_address gives it again
    unit.u8();  // segment selector size
  }
  uint64_t header_length = unit.fixed(offset_size);
  if (!unit.ok() || header_length > unit.left()) return false;
  lp.program = unit;
  lp.program.skip(header_length);
  Cursor h(unit.here(), static_cast<size_t>(header_length));
  lp.min_instruction_length = h.u8();
  if (lp.version >= 4) h.u8();  // maximum operations per instruction: 1 on this processor
  lp.default_is_stmt = h.u8() != 0;
  lp.line_base = static_cast<int8_t>(h.u8());
  lp.line_range = h.u8();
  lp.opcode_base = h.u8();
  if (lp.line_range == 0 || lp.opcode_base == 0) return false;
  lp.standard_lengths = h.here();
  if (!h.skip(lp.opcode_base - 1)) return false;
  if (lp.version >= 5) {
    return read_entries(h, offset_size, &lp.directories, nullptr) && read_entries(h, offset_size, nullptr, &lp.files);
  }
  // Up to version 4 directory 0 and file 0 are implicit; the tables start at index 1.
  lp.directories.push_back({});
  lp.files.push_back({});
  for (std::string_view d = h.cstr(); !d.empty(); d = h.cstr()) lp.directories.push_back(d);
  for (std::string_view f = h.cstr(); !f.empty(); f = h.cstr()) {
    FileEntry e{f, h.uleb()};
    h.uleb();  // modification time
    h.uleb();  // length
    lp.files.push_back(e);
  }
  return h.ok();
}

// Runs the line-number program to its end and hands each row, with the row after it in its
// sequence, to visit; visit returns true to stop. False when the program is damaged.
template <class Visit>
bool run_program(LineProgram& lp, Visit&& visit) {
  Cursor& c = lp.program;
  Row row, prev;
  bool have_prev = false;
  bool stopped = false;
  auto append = [&]() {
    if (have_prev && !prev.end_sequence && visit(prev, row)) stopped = true;
    prev = row;
    have_prev = true;
    if (row.end_sequence) {
      row = Row{};
      row.file = 1;
      row.line = 1;
      have_prev = false;
    }
    return stopped;
  };
  row.file = 1;
  row.line = 1;
  while (!c.at_end()) {
    unsigned op = c.u8();
    if (op >= lp.opcode_base) {
      unsigned adjusted = op - lp.opcode_base;
      row.address += static_cast<uint64_t>(adjusted / lp.line_range) * lp.min_instruction_length;
      row.line += lp.line_base + static_cast<int>(adjusted % lp.line_range);
      if (append()) return true;
      continue;
    }
    switch (op) {
      case 0: {  // extended opcode
        uint64_t len = c.uleb();
        if (len == 0 || len > c.left()) return false;
        Cursor ext(c.here(), static_cast<size_t>(len));
        c.skip(len);
        switch (ext.u8()) {
          case 1:  // end of sequence
            row.end_sequence = true;
            if (append()) return true;
            break;
          case 2:  // set address
            if (len - 1 > 8) return false;
            row.address = ext.fixed(static_cast<unsigned>(len - 1));
            break;
          case 3: {  // define file (up to version 4)
            FileEntry e{ext.cstr(), ext.uleb()};
            if (ext.ok()) lp.files.push_back(e);
            break;
          }
          default: break;  // discriminators and vendor extensions
        }
        if (!ext.ok()) return false;
        break;
      }
      case 1:  // copy
        if (append()) return true;
        break;
      case 2: row.address += c.uleb() * lp.min_instruction_length; break;
      case 3: row.line += c.sleb(); break;
      case 4: row.file = c.uleb(); break;
      case 8: row.address += static_cast<uint64_t>((255 - lp.opcode_base) / lp.line_range) * lp.min_instruction_length; break;
      case 9: row.address += c.u16(); break;
      default:  // column, statement and block flags, isa, and opcodes this reader does not know
        for (unsigned i = 0; i < lp.standard_lengths[op - 1]; ++i) c.uleb();
        break;
    }
  }
  return c.ok();
}

bool is_absolute(std::string_view path) {
  return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

// The file's name with the directory it was recorded with; the compilation directory (entry 0) is
// left out, since it names the build directory, which differs from build to build.
std::string PeDebugInfo::source_name(const LineProgram& lp, uint64_t file) const {
  if (file >= lp.files.size()) return {};
  const FileEntry& f = lp.files[file];
  std::string name;
  if (!is_absolute(f.name) && f.directory > 0 && f.directory < lp.directories.size() &&
      !lp.directories[f.directory].empty()) {
    name = lp.directories[f.directory];
    if (name.back() != '/' && name.back() != '\\') name += '/';
  }
  name += f.name;
  return name;
}

// The function symbol with the greatest start at or below pc in the section that holds pc.
std::string PeDebugInfo::function_at(uint64_t pc) const {
  const Section* code = nullptr;
  size_t code_index = 0;
  for (size_t i = 0; i < sections_.size(); ++i) {
    uint64_t start = image_base_ + sections_[i].address;
    if (pc >= start && pc - start < sections_[i].size) {
      code = &sections_[i];
      code_index = i;
      break;
    }
  }
  if (!code) return {};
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
    uint64_t start = image_base_ + code->address + value;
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
  if (best.empty()) return {};
  // The processor's C naming: a leading underscore, and "@n" after a stdcall name.
  std::string symbol(best);
  if (symbol[0] == '_') symbol.erase(0, 1);
  size_t at = symbol.rfind('@');
  if (at != std::string::npos && at > 0 && symbol.compare(0, 2, "_Z") != 0) symbol.resize(at);
  return plain_function_name(symbol.c_str());
}

template <class Each>
bool PeDebugInfo::for_each_unit(Each&& each) const {
  Cursor units(line_.data, line_.size);
  while (!units.at_end()) {
    unsigned offset_size = 4;
    uint64_t unit_length = units.u32();
    if (unit_length == 0xFFFFFFFF) {
      offset_size = 8;
      unit_length = units.fixed(8);
    }
    if (!units.ok() || unit_length > units.left()) return false;
    Cursor unit(units.here(), static_cast<size_t>(unit_length));
    units.skip(unit_length);
    LineProgram lp;
    lp.offset_size = offset_size;
    if (!read_header(unit, offset_size, lp)) return false;
    int result = each(lp);  // 1: stop here, 0: go on, -1: damaged
    if (result != 0) return result > 0;
  }
  return true;
}

bool PeDebugInfo::validate() const {
  size_t rows = 0;
  bool ok = for_each_unit([&](LineProgram& lp) {
    if (!run_program(lp, [&](const Row&, const Row&) { return ++rows, false; })) return -1;
    return 0;
  });
  return ok && rows > 0;
}

bool PeDebugInfo::find(uintptr_t address, AddressKind kind, CodeLocation& where) const {
  where = {};
  // The byte before a return address lies in the call instruction.
  uint64_t pc = (kind == AddressKind::return_address && address > 0 ? address - 1 : address) - moved_by_;
  for_each_unit([&](LineProgram& lp) {
    Row found;
    bool hit = false;
    run_program(lp, [&](const Row& row, const Row& next) {
      // A row covers the code up to the next row's address; of rows at one address the last counts.
      if (row.address <= pc && pc < next.address) {
        found = row;
        hit = true;
      }
      return hit;
    });
    if (!hit) return 0;
    where.source = source_name(lp, found.file);
    where.line = found.line > 0 && found.line <= INT32_MAX ? static_cast<int32_t>(found.line) : 0;
    return 1;
  });
  where.function = function_at(pc);
  return !where.function.empty() || !where.source.empty();
}

}  // namespace

std::unique_ptr<DebugInfo> open_pe_debug_info(const uint8_t* bytes, size_t length, uint64_t load_address) {
  if (!bytes) return nullptr;
  auto info = std::make_unique<PeDebugInfo>();
  if (!info->load(bytes, length, load_address) || !info->validate()) return nullptr;
  return info;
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
  file_header.u16();  // machine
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
