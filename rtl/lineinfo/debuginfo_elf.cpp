// Debug information of an ELF image in memory: the symbol table names the functions, the DWARF
// line table gives their source files and lines. Both are read by bounded readers of our own that
// allocate nothing and recurse nowhere: a report after any fault may use them, and no damaged or
// deeply nested debug information can make them run long or deep.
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

// The image's ELF header, when it is one of a 64-bit little-endian image with a section table
// that lies inside it.
bool elf_header(const uint8_t* image, size_t length, Elf64_Ehdr& eh) {
  if (!image || !inside(0, sizeof eh, length)) return false;
  std::memcpy(&eh, image, sizeof eh);
  return std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64 &&
         eh.e_ident[EI_DATA] == ELFDATA2LSB && eh.e_shentsize == sizeof(Elf64_Shdr) && eh.e_shnum != 0 &&
         eh.e_shstrndx < eh.e_shnum && inside(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr), length);
}

Elf64_Shdr section_header(const uint8_t* image, const Elf64_Ehdr& eh, unsigned i) {
  Elf64_Shdr sh;
  std::memcpy(&sh, image + eh.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), sizeof sh);
  return sh;
}

// The bytes of a section, or none where they do not lie inside the image (or take no room in it).
Bytes contents(const uint8_t* image, size_t length, const Elf64_Shdr& sh) {
  if (sh.sh_type == SHT_NOBITS || !inside(sh.sh_offset, sh.sh_size, length)) return {};
  return {image + sh.sh_offset, static_cast<size_t>(sh.sh_size)};
}

class ElfDebugInfo final : public DebugInfo {
 public:
  bool load(const uint8_t* image, size_t length);
  bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const override;

 private:
  void function_at(uint64_t pc, ShortString& name) const;

  Bytes symbols_, names_;
  LineSections lines_;
};

RARELY_RUN bool ElfDebugInfo::load(const uint8_t* image, size_t length) {
  *this = ElfDebugInfo();
  Elf64_Ehdr eh;
  if (!elf_header(image, length, eh)) return false;
  const Elf64_Shdr strings = section_header(image, eh, eh.e_shstrndx);
  const Bytes section_names = contents(image, length, strings);
  for (unsigned i = 1; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section_header(image, eh, i);
    if (sh.sh_type == SHT_SYMTAB && sh.sh_entsize == sizeof(Elf64_Sym) && sh.sh_link < eh.e_shnum) {
      symbols_ = contents(image, length, sh);
      names_ = contents(image, length, section_header(image, eh, sh.sh_link));
      continue;
    }
    const std::string_view name = string_at(section_names, sh.sh_name);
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
  const size_t count = symbols_.size / sizeof(Elf64_Sym);
  for (size_t i = 1; i < count; ++i) {
    Elf64_Sym sym;
    std::memcpy(&sym, symbols_.data + i * sizeof sym, sizeof sym);
    if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_shndx == SHN_UNDEF) continue;
    if (sym.st_value > pc || (sym.st_size != 0 && pc - sym.st_value >= sym.st_size)) continue;
    if (!best.empty() && sym.st_value <= best_start) continue;
    const std::string_view symbol = string_at(names_, sym.st_name);
    if (symbol.empty()) continue;
    best = symbol;
    best_start = sym.st_value;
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
  Elf64_Ehdr eh;
  if (!inside(0, sizeof eh, length)) return;
  fetch(0, sizeof eh);
  if (!elf_header(image, length, eh)) return;
  fetch(eh.e_shoff, uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr));
  const Elf64_Shdr names = section_header(image, eh, eh.e_shstrndx);
  if (names.sh_type != SHT_STRTAB || !inside(names.sh_offset, names.sh_size, length)) return;
  fetch(names.sh_offset, names.sh_size);
  const Bytes strings = contents(image, length, names);
  for (unsigned i = 1; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section_header(image, eh, i);
    if (i == eh.e_shstrndx || sh.sh_type == SHT_NOBITS) continue;
    if (needed_section(string_at(strings, sh.sh_name), sh.sh_type) && inside(sh.sh_offset, sh.sh_size, length))
      fetch(sh.sh_offset, sh.sh_size);
  }
}

RARELY_RUN const DebugInfo* open_elf_debug_info(const uint8_t* bytes, size_t length) {
  if (!opened.load(bytes, length)) return nullptr;
  return &opened;
}

}  // namespace paramlab
