// Debug information of an ELF image in memory: DWARF through libdw, the symbol table through libelf.
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>
#include <libelf.h>

#include <cstring>
#include <string_view>

#include "debuginfo.h"
#include "dwarf_lines.h"

namespace paramlab {

namespace {

class ElfDebugInfo final : public DebugInfo {
 public:
  ElfDebugInfo(Elf* elf, Dwarf* dwarf) : elf_(elf), dwarf_(dwarf) {}
  ~ElfDebugInfo() override {
    dwarf_end(dwarf_);
    elf_end(elf_);
  }

  bool find(uintptr_t address, AddressKind kind, CodeLocation& where) const override {
    // The byte before a return address lies in the call instruction.
    Dwarf_Addr pc = kind == AddressKind::return_address && address > 0 ? address - 1 : address;
    where = {};
    Dwarf_Die cu;
    if (dwarf_addrdie(dwarf_, pc, &cu)) {
      function_from_scopes(&cu, pc, where);
      source_and_line(&cu, pc, where);
    }
    if (where.function.empty()) where.function = symbol_at(pc);
    return !where.function.empty() || !where.source.empty();
  }

 private:
  // The innermost function holding pc, an inlined one included, as the debugger names it.
  static void function_from_scopes(Dwarf_Die* cu, Dwarf_Addr pc, CodeLocation& where) {
    Dwarf_Die* scopes = nullptr;
    int n = dwarf_getscopes(cu, pc, &scopes);
    for (int i = 0; i < n; ++i) {
      int tag = dwarf_tag(&scopes[i]);
      if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
      if (const char* name = dwarf_diename(&scopes[i])) where.function = name;
      else if (Dwarf_Attribute a;
               const char* linkage = dwarf_formstring(dwarf_attr_integrate(&scopes[i], DW_AT_linkage_name, &a)))
        where.function = plain_function_name(linkage);
      break;
    }
    free(scopes);
  }

  // The line-table row that covers pc, and its file relative to the compilation directory: libdw
  // joins a relative name to that directory, which names the build and differs between builds.
  static void source_and_line(Dwarf_Die* cu, Dwarf_Addr pc, CodeLocation& where) {
    Dwarf_Line* row = dwarf_getsrc_die(cu, pc);
    if (!row) return;
    int line = 0;
    if (dwarf_lineno(row, &line) == 0) where.line = line;
    const char* file = dwarf_linesrc(row, nullptr, nullptr);
    if (!file) return;
    where.source = file;
    Dwarf_Attribute a;
    const char* comp_dir = dwarf_formstring(dwarf_attr(cu, DW_AT_comp_dir, &a));
    size_t n = comp_dir ? std::strlen(comp_dir) : 0;
    while (n > 1 && comp_dir[n - 1] == '/') --n;
    if (n > 0 && where.source.size() > n + 1 && where.source.compare(0, n, comp_dir, n) == 0 && where.source[n] == '/')
      where.source.erase(0, n + 1);
  }

  // The function symbol that holds pc: code without DWARF (assembly, the C library) is named so.
  std::string symbol_at(Dwarf_Addr pc) const {
    Elf_Scn* scn = nullptr;
    GElf_Addr best_start = 0;
    const char* best = nullptr;
    while ((scn = elf_nextscn(elf_, scn)) != nullptr) {
      GElf_Shdr shdr;
      if (!gelf_getshdr(scn, &shdr) || shdr.sh_type != SHT_SYMTAB || shdr.sh_entsize == 0) continue;
      Elf_Data* data = elf_getdata(scn, nullptr);
      if (!data) continue;
      size_t count = data->d_size / shdr.sh_entsize;
      for (size_t i = 0; i < count; ++i) {
        GElf_Sym sym;
        if (!gelf_getsym(data, static_cast<int>(i), &sym) || GELF_ST_TYPE(sym.st_info) != STT_FUNC) continue;
        if (sym.st_value > pc || (sym.st_size != 0 && pc - sym.st_value >= sym.st_size)) continue;
        if (best && sym.st_value <= best_start) continue;
        const char* name = elf_strptr(elf_, shdr.sh_link, sym.st_name);
        if (!name || !*name) continue;
        best = name;
        best_start = sym.st_value;
      }
    }
    return best ? plain_function_name(best) : std::string();
  }

  Elf* elf_;
  Dwarf* dwarf_;
};

}  // namespace

namespace {

// Whether a range of `count` bytes at `offset` lies inside an image of `length` bytes.
bool inside(uint64_t offset, uint64_t count, size_t length) { return offset <= length && count <= length - offset; }

// The sections the look-ups read: the DWARF that names functions, lines and files, and the symbols
// that name code without DWARF. Location lists and the like are not needed.
bool needed_section(std::string_view name, uint32_t type) {
  if (type == SHT_SYMTAB) return true;
  if (name == ".strtab" || name == ".shstrtab") return true;
  if (name.substr(0, 7) != ".debug_") return false;
  return name != ".debug_loclists" && name != ".debug_loc";
}

}  // namespace

void fetch_elf_debug_parts(const uint8_t* image, size_t length, const FetchBytes& fetch) {
  Elf64_Ehdr eh;
  if (!inside(0, sizeof eh, length)) return;
  fetch(0, sizeof eh);
  std::memcpy(&eh, image, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 ||
      eh.e_shstrndx >= eh.e_shnum)
    return;
  uint64_t table_size = uint64_t{eh.e_shnum} * sizeof(Elf64_Shdr);
  if (!inside(eh.e_shoff, table_size, length)) return;
  fetch(eh.e_shoff, table_size);
  if (eh.e_phentsize == sizeof(Elf64_Phdr) && inside(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr), length))
    fetch(eh.e_phoff, uint64_t{eh.e_phnum} * sizeof(Elf64_Phdr));
  auto header = [&](unsigned i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, image + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  Elf64_Shdr names = header(eh.e_shstrndx);
  if (names.sh_type != SHT_STRTAB || !inside(names.sh_offset, names.sh_size, length)) return;
  fetch(names.sh_offset, names.sh_size);
  const char* strings = reinterpret_cast<const char*>(image + names.sh_offset);
  for (unsigned i = 1; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh = header(i);
    if (i == eh.e_shstrndx || sh.sh_type == SHT_NOBITS || sh.sh_name >= names.sh_size) continue;
    std::string_view name(strings + sh.sh_name, strnlen(strings + sh.sh_name, names.sh_size - sh.sh_name));
    if (needed_section(name, sh.sh_type) && inside(sh.sh_offset, sh.sh_size, length)) fetch(sh.sh_offset, sh.sh_size);
  }
}

namespace {

// The contents of the section of that name, or none.
Bytes section_bytes(Elf* elf, const char* wanted) {
  size_t names = 0;
  if (elf_getshdrstrndx(elf, &names) != 0) return {};
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    if (!gelf_getshdr(scn, &shdr)) continue;
    const char* name = elf_strptr(elf, names, shdr.sh_name);
    if (!name || std::strcmp(name, wanted) != 0) continue;
    Elf_Data* data = elf_getdata(scn, nullptr);
    if (!data || !data->d_buf) return {};
    return {static_cast<const uint8_t*>(data->d_buf), data->d_size};
  }
  return {};
}

// Every unit of the image can be read, and so can every line table: anything less counts as
// damaged debug information, which the report does without. The line tables are walked by the
// bounded reader of line programs, which is far cheaper than libdw's reading of all of them
// (which sorts each); libdw reads those that a look-up needs.
bool readable_units(Elf* elf, Dwarf* dwarf) {
  Dwarf_Off offset = 0, next = 0;
  size_t header_size = 0;
  int status;
  while ((status = dwarf_next_unit(dwarf, offset, &next, &header_size, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr)) == 0) {
    Dwarf_Die cu;
    if (!dwarf_offdie(dwarf, offset + header_size, &cu)) return false;
    offset = next;
  }
  if (status != 1) return false;
  LineSections lines = {section_bytes(elf, ".debug_line"), section_bytes(elf, ".debug_line_str"),
                        section_bytes(elf, ".debug_str")};
  return readable_line_tables(lines);
}

}  // namespace

std::unique_ptr<DebugInfo> open_elf_debug_info(const uint8_t* bytes, size_t length) {
  if (!bytes || length == 0) return nullptr;
  elf_version(EV_CURRENT);
  // libelf only reads the image; it takes a non-const pointer for its other uses.
  Elf* elf = elf_memory(reinterpret_cast<char*>(const_cast<uint8_t*>(bytes)), length);
  if (!elf) return nullptr;
  if (elf_kind(elf) != ELF_K_ELF) {
    elf_end(elf);
    return nullptr;
  }
  Dwarf* dwarf = dwarf_begin_elf(elf, DWARF_C_READ, nullptr);
  if (!dwarf) {
    elf_end(elf);
    return nullptr;
  }
  if (!readable_units(elf, dwarf)) {
    dwarf_end(dwarf);
    elf_end(elf);
    return nullptr;
  }
  return std::make_unique<ElfDebugInfo>(elf, dwarf);
}

}  // namespace paramlab
