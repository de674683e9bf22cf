// Debug information of an ELF image in memory, of the 64-bit class or of 32-bit i386: the symbol
// table names the functions, the DWARF line table gives their source files and lines. Both are read by bounded readers
// of our own that allocate nothing and recurse nowhere: a report after any fault may use them, and no damaged or deeply
// nested debug information can make them run long or deep.
#include <elf.h>

#include <cstring>
#include <string_view>

#include "debuginfo_elf.h"
#include "dwarf_lines.h"
#include "rarely_run.h"
#include "symbol_name.h"

namespace paramlab {

namespace {

// Whether a range of `count` bytes at `offset` lies inside an image of `length` bytes.
bool inside(uint64_t offset, uint64_t count, size_t length) { return offset <= length && count <= length - offset; }

// What the reader takes of an ELF header, a section header and a symbol, of either class: the
// 32-bit class has narrower fields and another order, so each is read by its class and widened.
struct FileHeader {
  bool wide = false;  // the 64-bit class
  uint64_t shoff = 0;
  unsigned shnum = 0, shstrndx = 0;
};

struct SectionHeader {
  uint32_t name = 0, type = 0, link = 0;
  uint64_t offset = 0, size = 0, entsize = 0;
};

struct Symbol {
  uint32_t name = 0;
  uint64_t value = 0, size = 0;
  unsigned char info = 0;
  uint16_t shndx = 0;
};

size_t section_header_size(bool wide) { return wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr); }
size_t symbol_size(bool wide) { return wide ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym); }

// The image's ELF header, when it is one of a little-endian image with a section table that lies
// inside it. Of the 32-bit class only i386 images are read: other 32-bit processors mark their code
// addresses in ways this reader does not know (an instruction set in the low bit, say), and would
// be named wrongly rather than not at all. Images of the 64-bit class are those of this system's
// 64-bit processors, whose symbols and line tables all read alike.
bool elf_header(const uint8_t* image, size_t length, FileHeader& h) {
  h = FileHeader();
  if (!image || !inside(0, EI_NIDENT, length)) return false;
  if (std::memcmp(image, ELFMAG, SELFMAG) != 0 || image[EI_DATA] != ELFDATA2LSB) return false;
  unsigned shentsize = 0;
  if (image[EI_CLASS] == ELFCLASS64) {
    Elf64_Ehdr eh;
    if (!inside(0, sizeof eh, length)) return false;
    std::memcpy(&eh, image, sizeof eh);
    h = {true, eh.e_shoff, eh.e_shnum, eh.e_shstrndx};
    shentsize = eh.e_shentsize;
  } else if (image[EI_CLASS] == ELFCLASS32) {
    Elf32_Ehdr eh;
    if (!inside(0, sizeof eh, length)) return false;
    std::memcpy(&eh, image, sizeof eh);
    if (eh.e_machine != EM_386) return false;
    h = {false, eh.e_shoff, eh.e_shnum, eh.e_shstrndx};
    shentsize = eh.e_shentsize;
  } else {
    return false;
  }
  const size_t entry = section_header_size(h.wide);
  return shentsize == entry && h.shnum != 0 && h.shstrndx < h.shnum &&
         inside(h.shoff, uint64_t{h.shnum} * entry, length);
}

// Section header i of an image whose header elf_header accepted.
SectionHeader section_header(const uint8_t* image, const FileHeader& h, unsigned i) {
  const uint8_t* at = image + h.shoff + uint64_t{i} * section_header_size(h.wide);
  if (h.wide) {
    Elf64_Shdr sh;
    std::memcpy(&sh, at, sizeof sh);
    return {sh.sh_name, sh.sh_type, sh.sh_link, sh.sh_offset, sh.sh_size, sh.sh_entsize};
  }
  Elf32_Shdr sh;
  std::memcpy(&sh, at, sizeof sh);
  return {sh.sh_name, sh.sh_type, sh.sh_link, sh.sh_offset, sh.sh_size, sh.sh_entsize};
}

// Symbol i of a symbol table of the class given, which holds it.
Symbol symbol(Bytes table, bool wide, size_t i) {
  const uint8_t* at = table.data + i * symbol_size(wide);
  if (wide) {
    Elf64_Sym sym;
    std::memcpy(&sym, at, sizeof sym);
    return {sym.st_name, sym.st_value, sym.st_size, sym.st_info, sym.st_shndx};
  }
  Elf32_Sym sym;
  std::memcpy(&sym, at, sizeof sym);
  return {sym.st_name, sym.st_value, sym.st_size, sym.st_info, sym.st_shndx};
}

// The bytes of a section, or none where they do not lie inside the image (or take no room in it).
Bytes contents(const uint8_t* image, size_t length, const SectionHeader& sh) {
  if (sh.type == SHT_NOBITS || !inside(sh.offset, sh.size, length)) return {};
  return {image + sh.offset, static_cast<size_t>(sh.size)};
}

class ElfDebugInfo final : public DebugInfo {
 public:
  bool load(const uint8_t* image, size_t length);
  bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const override;

 private:
  void function_at(uint64_t pc, ShortString& name) const;

  bool wide_ = false;  // the symbols are of the 64-bit class
  Bytes symbols_, names_;
  LineSections lines_;
};

RARELY_RUN bool ElfDebugInfo::load(const uint8_t* image, size_t length) {
  *this = ElfDebugInfo();
  FileHeader h;
  if (!elf_header(image, length, h)) return false;
  wide_ = h.wide;
  const Bytes section_names = contents(image, length, section_header(image, h, h.shstrndx));
  for (unsigned i = 1; i < h.shnum; ++i) {
    const SectionHeader sh = section_header(image, h, i);
    if (sh.type == SHT_SYMTAB && sh.entsize == symbol_size(h.wide) && sh.link < h.shnum) {
      symbols_ = contents(image, length, sh);
      names_ = contents(image, length, section_header(image, h, sh.link));
      continue;
    }
    const std::string_view name = string_at(section_names, sh.name);
    if (name == ".debug_line") lines_.line = contents(image, length, sh);
    else if (name == ".debug_line_str") lines_.line_str = contents(image, length, sh);
    else if (name == ".debug_str") lines_.str = contents(image, length, sh);
  }
  // A line table that cannot be read to its end counts as damaged debug information, which the
  // report does without.
  return lines_.line.size > 0 && readable_line_tables(lines_);
}

// The function symbol that holds pc, or the one with the greatest start below it where sizes are
// not known; code without DWARF (assembly, the C library) is named so too.
RARELY_RUN void ElfDebugInfo::function_at(uint64_t pc, ShortString& name) const {
  uint64_t best_start = 0;
  std::string_view best;
  const size_t count = symbols_.size / symbol_size(wide_);
  for (size_t i = 1; i < count; ++i) {
    const Symbol sym = symbol(symbols_, wide_, i);
    // The type lies in the low four bits of the information byte in both classes.
    if (ELF64_ST_TYPE(sym.info) != STT_FUNC || sym.shndx == SHN_UNDEF) continue;
    if (sym.value > pc || (sym.size != 0 && pc - sym.value >= sym.size)) continue;
    if (!best.empty() && sym.value <= best_start) continue;
    const std::string_view symbol_name = string_at(names_, sym.name);
    if (symbol_name.empty()) continue;
    best = symbol_name;
    best_start = sym.value;
  }
  plain_function_name(best, name);
}

RARELY_RUN bool ElfDebugInfo::find(uintptr_t address, AddressKind kind, CodeLocation& where) const {
  where = CodeLocation();
  // The byte before a return address lies in the call instruction.
  const uint64_t pc = kind == AddressKind::return_address && address > 0 ? address - 1 : address;
  find_line(lines_, pc, where.source, where.line);
  function_at(pc, where.function);
  return where.function.LEN > 0 || where.source.LEN > 0;
}

// Held here, so that opening allocates nothing; each open replaces what an earlier one made.
ElfDebugInfo opened;

// The sections the look-ups read: the line tables and the strings their names may lie in, and the
// symbols with their names.
bool needed_section(std::string_view name, uint32_t type) {
  if (type == SHT_SYMTAB) return true;
  return name == ".strtab" || name == ".debug_line" || name == ".debug_line_str" || name == ".debug_str";
}

}  // namespace

RARELY_RUN void fetch_elf_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  // The header of either class lies in the first bytes (the 64-bit one is the longer).
  if (!image || length < EI_NIDENT) return;
  fetch(0, length < sizeof(Elf64_Ehdr) ? length : sizeof(Elf64_Ehdr));
  FileHeader h;
  if (!elf_header(image, length, h)) return;
  fetch(h.shoff, uint64_t{h.shnum} * section_header_size(h.wide));
  const SectionHeader names = section_header(image, h, h.shstrndx);
  if (names.type != SHT_STRTAB || !inside(names.offset, names.size, length)) return;
  fetch(names.offset, names.size);
  const Bytes strings = contents(image, length, names);
  for (unsigned i = 1; i < h.shnum; ++i) {
    const SectionHeader sh = section_header(image, h, i);
    if (i == h.shstrndx || sh.type == SHT_NOBITS) continue;
    if (needed_section(string_at(strings, sh.name), sh.type) && inside(sh.offset, sh.size, length))
      fetch(sh.offset, sh.size);
  }
}

RARELY_RUN const DebugInfo* open_elf_debug_info(const uint8_t* bytes, size_t length) {
  if (!opened.load(bytes, length)) return nullptr;
  return &opened;
}

}  // namespace paramlab
