// DWARF line tables (versions 2 to 5) read from untrusted bytes: each unit's header and its
// line-number program, run row by row with every read checked against the section. Nothing here
// allocates: a report after a fault reads the tables while the heap may be in any state.
#include "dwarf_lines.h"

#include "rarely_run.h"

namespace paramlab {

namespace {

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

// Files that the program itself defines (up to version 4); further ones stay unnamed.
constexpr unsigned DEFINED_FILES = 16;

// The header of one line-number program, as far as the look-up needs it. Its directory and file
// tables are kept as cursors over the header and walked again for the one entry a look-up needs.
struct LineProgram {
  unsigned version = 0;
  unsigned offset_size = 4;
  unsigned min_instruction_length = 1;
  bool default_is_stmt = true;
  int line_base = 0;
  unsigned line_range = 1;
  unsigned opcode_base = 1;
  const uint8_t* standard_lengths = nullptr;
  Cursor directories, files;  // version 5: the entry format and the entries; before: the names
  uint64_t file_count = 0;    // the entries of the header's file table, entry 0 included
  FileEntry defined[DEFINED_FILES];
  unsigned defined_count = 0;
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

// One attribute value of a directory or file entry (DWARF 5): a number or a string.
bool read_value(const LineSections& s, Cursor& c, uint64_t form, unsigned offset_size, uint64_t& number,
                std::string_view& text) {
  number = 0;
  text = {};
  switch (form) {
    case FORM_string: text = c.cstr(); break;
    case FORM_line_strp: text = string_at(s.line_str, c.fixed(offset_size)); break;
    case FORM_strp: text = string_at(s.str, c.fixed(offset_size)); break;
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

// The directory or file table of a DWARF 5 header at c: its entry format, then its entries. Walks
// it to its end and gives its count of entries; with wanted set, fills it with entry number index.
bool read_entries(const LineSections& s, Cursor& c, unsigned offset_size, uint64_t& count, uint64_t index = 0,
                  FileEntry* wanted = nullptr) {
  unsigned format_count = c.u8();
  uint64_t format[2 * 255];
  for (unsigned i = 0; i < format_count; ++i) {
    format[2 * i] = c.uleb();
    format[2 * i + 1] = c.uleb();
  }
  count = c.uleb();
  // Every entry takes at least one byte; a count beyond them, or entries of no attributes, is damage.
  if (!c.ok() || (count > 0 && format_count == 0) || count > c.left()) return false;
  for (uint64_t n = 0; n < count && c.ok(); ++n) {
    FileEntry e;
    for (unsigned i = 0; i < format_count; ++i) {
      uint64_t number;
      std::string_view text;
      if (!read_value(s, c, format[2 * i + 1], offset_size, number, text)) return false;
      if (format[2 * i] == LNCT_path) e.name = text;
      else if (format[2 * i] == LNCT_directory_index) e.directory = number;
    }
    if (wanted && n == index) {
      *wanted = e;
      return c.ok();
    }
  }
  return c.ok() && !wanted;
}

// The names of a table before version 5, at c: each a string, the list ended by an empty one;
// files carry three numbers after theirs. Counts them; with wanted set, fills it with the entry
// at index (they count from 1).
RARELY_RUN bool read_names(Cursor& c, bool files, uint64_t& count, uint64_t index = 0, FileEntry* wanted = nullptr) {
  count = 0;
  for (std::string_view name = c.cstr(); !name.empty(); name = c.cstr()) {
    FileEntry e{name, 0};
    if (files) {
      e.directory = c.uleb();
      c.uleb();  // modification time
      c.uleb();  // length
    }
    if (!c.ok()) return false;
    if (++count == index && wanted) {
      *wanted = e;
      return true;
    }
  }
  return c.ok() && !wanted;
}

RARELY_RUN bool read_header(const LineSections& s, Cursor& unit, unsigned offset_size, LineProgram& lp) {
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
  const int line_base = h.u8();  // a signed byte
  lp.line_base = line_base >= 0x80 ? line_base - 0x100 : line_base;
  lp.line_range = h.u8();
  lp.opcode_base = h.u8();
  if (lp.line_range == 0 || lp.opcode_base == 0) return false;
  lp.standard_lengths = h.here();
  if (!h.skip(lp.opcode_base - 1)) return false;
  uint64_t directories = 0;
  lp.directories = h;
  if (lp.version >= 5) {
    if (!read_entries(s, h, offset_size, directories)) return false;
    lp.files = h;
    return read_entries(s, h, offset_size, lp.file_count);
  }
  // Up to version 4 directory 0 and file 0 are implicit; the tables start at index 1.
  if (!read_names(h, false, directories)) return false;
  lp.files = h;
  if (!read_names(h, true, lp.file_count)) return false;
  lp.file_count += 1;
  return h.ok();
}

// Entry index of the program's file table; false when there is none.
RARELY_RUN bool file_entry(const LineSections& s, const LineProgram& lp, uint64_t index, FileEntry& e) {
  if (index >= lp.file_count) {
    index -= lp.file_count;
    if (index >= lp.defined_count) return false;
    e = lp.defined[index];
    return true;
  }
  Cursor c = lp.files;
  uint64_t count = 0;
  if (lp.version >= 5) return read_entries(s, c, lp.offset_size, count, index, &e);
  return index > 0 && read_names(c, true, count, index, &e);
}

// Entry index of the program's directory table, empty when there is none.
RARELY_RUN std::string_view directory_entry(const LineSections& s, const LineProgram& lp, uint64_t index) {
  Cursor c = lp.directories;
  uint64_t count = 0;
  FileEntry e;
  if (lp.version >= 5) return read_entries(s, c, lp.offset_size, count, index, &e) ? e.name : std::string_view();
  return index > 0 && read_names(c, false, count, index, &e) ? e.name : std::string_view();
}

// Moves a line number by delta; wrapping, since a damaged program may move it past any bound
// (such a line is out of range and reported as unknown).
int64_t moved_line(int64_t line, int64_t delta) {
  return static_cast<int64_t>(static_cast<uint64_t>(line) + static_cast<uint64_t>(delta));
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
      row.line = moved_line(row.line, lp.line_base + static_cast<int>(adjusted % lp.line_range));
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
            if (ext.ok() && lp.defined_count < DEFINED_FILES) lp.defined[lp.defined_count++] = e;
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
      case 3: row.line = moved_line(row.line, c.sleb()); break;
      case 4: row.file = c.uleb(); break;
      case 8:
        row.address += static_cast<uint64_t>((255 - lp.opcode_base) / lp.line_range) * lp.min_instruction_length;
        break;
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
RARELY_RUN void source_name(const LineSections& s, const LineProgram& lp, uint64_t file, ShortString& name) {
  name = ShortString();
  FileEntry f;
  if (!file_entry(s, lp, file, f)) return;
  std::string_view directory = f.directory > 0 && !is_absolute(f.name) ? directory_entry(s, lp, f.directory) : "";
  if (!directory.empty()) {
    name.append(directory.data(), directory.size());
    if (directory.back() != '/' && directory.back() != '\\') name.append("/", 1);
  }
  if (!f.name.empty()) name.append(f.name.data(), f.name.size());
}

// Calls each(unit's program) for every unit of .debug_line; false when one cannot be read.
template <class Each>
bool for_each_unit(const LineSections& s, Each&& each) {
  Cursor units(s.line.data, s.line.size);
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
    if (!read_header(s, unit, offset_size, lp)) return false;
    int result = each(lp);  // 1: stop here, 0: go on, -1: damaged
    if (result != 0) return result > 0;
  }
  return true;
}

}  // namespace

RARELY_RUN bool readable_line_tables(const LineSections& s) {
  size_t rows = 0;
  bool ok = for_each_unit(s, [&](LineProgram& lp) {
    if (!run_program(lp, [&](const Row&, const Row&) { return ++rows, false; })) return -1;
    return 0;
  });
  return ok && rows > 0;
}

RARELY_RUN bool find_line(const LineSections& s, uint64_t pc, ShortString& source, int32_t& line) {
  source = ShortString();
  line = 0;
  bool hit_any = false;
  for_each_unit(s, [&](LineProgram& lp) {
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
    source_name(s, lp, found.file, source);
    line = found.line > 0 && found.line <= INT32_MAX ? static_cast<int32_t>(found.line) : 0;
    hit_any = true;
    return 1;
  });
  return hit_any;
}

}  // namespace paramlab
