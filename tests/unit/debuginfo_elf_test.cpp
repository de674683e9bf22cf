// The reader of ELF images over real images of each class the tool chain makes: every address of
// their functions against the tool chain's own addr2line, and damaged copies that read as none.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "lineinfo/debuginfo_elf.h"

namespace paramlab {
namespace {

using Image = std::vector<uint8_t>;

const char* const SOURCE = "tests/unit/elf_test_image.cpp";

std::string text(const ShortString& s) { return std::string(s.TEXT, s.LEN); }

std::vector<std::string> image_names() {
  std::vector<std::string> names;
  std::istringstream list(PARAMLAB_ELF_IMAGES);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::string image_path(const std::string& name) { return std::string(PARAMLAB_ELF_IMAGES_DIR) + "/" + name; }

Image read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Image(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines a command prints.
std::vector<std::string> output_of(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return ADD_FAILURE() << command, lines;
  std::string line;
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') line += static_cast<char>(c);
    else lines.push_back(line), line.clear();
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

// Opens an image as the report does: the reader fetches what it needs into a zeroed copy of the
// image's size, every range inside it, and reads the copy.
const DebugInfo* open_as_the_report_does(const Image& image, Image& copy) {
  copy.assign(image.size(), 0);
  fetch_elf_debug_parts(copy.data(), copy.size(), [&](size_t offset, size_t count) {
    ASSERT_TRUE(offset <= image.size() && count <= image.size() - offset) << offset << " " << count;
    std::memcpy(copy.data() + offset, image.data() + offset, count);
  });
  return open_elf_debug_info(copy.data(), copy.size());
}

struct Function {
  std::string symbol, plain;
  uint64_t start = 0, size = 0;
};

// The image's own functions, where the tool chain's nm finds them.
std::vector<Function> functions_of(const std::string& path) {
  std::vector<Function> functions = {{"_ZL5twicei", "twice"}, {"_Z6helperi", "helper"}, {"main", "main"}};
  for (const std::string& line : output_of("nm -S --defined-only '" + path + "'")) {
    std::istringstream fields(line);
    std::string start, size, type, symbol;
    if (!(fields >> start >> size >> type >> symbol)) continue;
    for (Function& f : functions)
      if (f.symbol == symbol) f.start = std::stoull(start, nullptr, 16), f.size = std::stoull(size, nullptr, 16);
  }
  for (const Function& f : functions) EXPECT_GT(f.size, 0u) << f.symbol << " in " << path;
  return functions;
}

// Every byte of each function names it, and the line addr2line gives for it, in the source as
// recorded at build time; a return address just past its end still names it (the call ends it).
TEST(ElfDebugInfo, EveryAddressAgreesWithTheToolChain) {
  for (const std::string& name : image_names()) {
    SCOPED_TRACE(name);
    const std::string path = image_path(name);
    Image copy;
    const DebugInfo* info = open_as_the_report_does(read_file(path), copy);
    ASSERT_NE(info, nullptr);
    for (const Function& f : functions_of(path)) {
      std::ostringstream command;
      command << "addr2line -e '" << path << "'" << std::hex;
      for (uint64_t a = f.start; a < f.start + f.size; ++a) command << " 0x" << a;
      const std::vector<std::string> lines = output_of(command.str());
      ASSERT_EQ(lines.size(), f.size) << f.plain;
      for (uint64_t a = f.start; a < f.start + f.size; ++a) {
        const std::string& expected = lines[a - f.start];  // FILE:LINE, maybe with a discriminator
        const std::string line = expected.substr(expected.rfind(':') + 1);
        CodeLocation where;
        ASSERT_TRUE(info->find(static_cast<uintptr_t>(a), AddressKind::fault_address, where)) << std::hex << a;
        EXPECT_EQ(text(where.function), f.plain) << std::hex << a;
        EXPECT_EQ(text(where.source), SOURCE) << std::hex << a;
        EXPECT_EQ(std::to_string(where.line), line.substr(0, line.find(' '))) << std::hex << a << " " << expected;
      }
      CodeLocation after;
      ASSERT_TRUE(info->find(static_cast<uintptr_t>(f.start + f.size), AddressKind::return_address, after));
      EXPECT_EQ(text(after.function), f.plain);
    }
  }
}

// Little-endian fields of an image, written in place.
void put(Image& image, size_t at, uint64_t value, size_t size) {
  for (size_t i = 0; i < size && at + i < image.size(); ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t get(const Image& image, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint64_t>(image[at + i]) << (8 * i);
  return value;
}

// Where the fields of either class lie.
struct Layout {
  bool wide;
  size_t shoff, shentsize, shnum, shstrndx;  // of the file header
  size_t address_size, sh_size, sh_name, sh_type, sh_offset, sh_entsize, sh_bytes;
};
Layout layout_of(const Image& image) {
  if (image[EI_CLASS] == ELFCLASS64)
    return {true,
            offsetof(Elf64_Ehdr, e_shoff),
            offsetof(Elf64_Ehdr, e_shentsize),
            offsetof(Elf64_Ehdr, e_shnum),
            offsetof(Elf64_Ehdr, e_shstrndx),
            8,
            offsetof(Elf64_Shdr, sh_size),
            offsetof(Elf64_Shdr, sh_name),
            offsetof(Elf64_Shdr, sh_type),
            offsetof(Elf64_Shdr, sh_offset),
            offsetof(Elf64_Shdr, sh_entsize),
            sizeof(Elf64_Shdr)};
  return {false,
          offsetof(Elf32_Ehdr, e_shoff),
          offsetof(Elf32_Ehdr, e_shentsize),
          offsetof(Elf32_Ehdr, e_shnum),
          offsetof(Elf32_Ehdr, e_shstrndx),
          4,
          offsetof(Elf32_Shdr, sh_size),
          offsetof(Elf32_Shdr, sh_name),
          offsetof(Elf32_Shdr, sh_type),
          offsetof(Elf32_Shdr, sh_offset),
          offsetof(Elf32_Shdr, sh_entsize),
          sizeof(Elf32_Shdr)};
}

// Where the header of the section of that name (or of the type, for a symbol table) lies.
size_t section_at(const Image& image, const std::string& wanted, uint32_t type = 0) {
  const Layout l = layout_of(image);
  const size_t table = get(image, l.shoff, l.address_size), count = get(image, l.shnum, 2);
  const size_t names = table + get(image, l.shstrndx, 2) * l.sh_bytes;
  const size_t names_offset = get(image, names + l.sh_offset, l.address_size);
  for (size_t i = 1; i < count; ++i) {
    const size_t at = table + i * l.sh_bytes;
    const char* name = reinterpret_cast<const char*>(image.data() + names_offset + get(image, at + l.sh_name, 4));
    if (type ? get(image, at + l.sh_type, 4) == type : wanted == name) return at;
  }
  ADD_FAILURE() << "no section " << wanted;
  return 0;
}

// Copies whose headers lie, or that were cut or stripped: no line information, never a read
// outside the image. A symbol table of entries of the other class is left out, and the lines stay.
TEST(ElfDebugInfo, DamagedImagesReadAsNone) {
  struct Damage {
    const char* what;
    void (*damage)(Image&);
    bool opens = false;
  };
  const Damage damages[] = {
      {"a class that is none of the two", [](Image& i) { i[EI_CLASS] = 3; }},
      {"big-endian", [](Image& i) { i[EI_DATA] = ELFDATA2MSB; }},
      {"the other class", [](Image& i) { i[EI_CLASS] = i[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }},
      {"section headers of another size",
       [](Image& i) { put(i, layout_of(i).shentsize, layout_of(i).sh_bytes + 4, 2); }},
      {"section table past the end",
       [](Image& i) { put(i, layout_of(i).shoff, i.size() - 8, layout_of(i).address_size); }},
      {"section table far past the end",
       [](Image& i) { put(i, layout_of(i).shoff, ~uint64_t{0}, layout_of(i).address_size); }},
      {"more sections than the table holds", [](Image& i) { put(i, layout_of(i).shnum, 0xFFFF, 2); }},
      {"no sections", [](Image& i) { put(i, layout_of(i).shnum, 0, 2); }},
      {"section names past the table",
       [](Image& i) { put(i, layout_of(i).shstrndx, get(i, layout_of(i).shnum, 2), 2); }},
      {"line table past the end",
       [](Image& i) {
         put(i, section_at(i, ".debug_line") + layout_of(i).sh_size, i.size(), layout_of(i).address_size);
       }},
      {"line table cut short",
       [](Image& i) {
         const size_t at = section_at(i, ".debug_line") + layout_of(i).sh_size;
         put(i, at, get(i, at, layout_of(i).address_size) / 2, layout_of(i).address_size);
       }},
      {"line table overwritten",
       [](Image& i) {
         const size_t at = section_at(i, ".debug_line");
         const size_t offset = get(i, at + layout_of(i).sh_offset, layout_of(i).address_size);
         const size_t size = get(i, at + layout_of(i).sh_size, layout_of(i).address_size);
         std::memset(i.data() + offset, 0xFF, size);
       }},
      {"cut inside the identification", [](Image& i) { i.resize(EI_NIDENT - 1); }},
      {"cut inside the file header",
       [](Image& i) { i.resize(layout_of(i).wide ? sizeof(Elf64_Ehdr) - 1 : sizeof(Elf32_Ehdr) - 1); }},
      {"cut in the middle", [](Image& i) { i.resize(i.size() / 2); }},
      {"cut by a byte", [](Image& i) { i.pop_back(); }},
      {"symbols of the other class's size",
       [](Image& i) {
         const bool wide = layout_of(i).wide;
         put(i, section_at(i, "", SHT_SYMTAB) + layout_of(i).sh_entsize, wide ? sizeof(Elf32_Sym) : sizeof(Elf64_Sym),
             layout_of(i).address_size);
       },
       true},
  };
  for (const std::string& name : image_names()) {
    const Image image = read_file(image_path(name));
    for (const Damage& d : damages) {
      SCOPED_TRACE(name + ": " + d.what);
      Image damaged = image;
      d.damage(damaged);
      Image copy;
      const DebugInfo* info = open_as_the_report_does(damaged, copy);
      ASSERT_EQ(info != nullptr, d.opens);
      if (!info) continue;
      const std::vector<Function> functions = functions_of(image_path(name));
      CodeLocation where;
      EXPECT_TRUE(info->find(static_cast<uintptr_t>(functions[1].start), AddressKind::fault_address, where));
      EXPECT_EQ(text(where.function), "");
      EXPECT_EQ(text(where.source), SOURCE);
      EXPECT_GT(where.line, 0);
    }
    SCOPED_TRACE(name + ": stripped");
    Image copy;
    EXPECT_EQ(open_as_the_report_does(read_file(image_path(name) + ".stripped"), copy), nullptr);
  }
}

// Of the 32-bit class only i386 images are read: another processor's would be named wrongly.
TEST(ElfDebugInfo, Only32BitImagesOfI386) {
  int images = 0;
  for (const std::string& name : image_names()) {
    Image image = read_file(image_path(name));
    if (image[EI_CLASS] != ELFCLASS32) continue;
    ++images;
    SCOPED_TRACE(name);
    Image copy;
    ASSERT_NE(open_as_the_report_does(image, copy), nullptr);
    put(image, offsetof(Elf32_Ehdr, e_machine), EM_ARM, 2);
    EXPECT_EQ(open_as_the_report_does(image, copy), nullptr);
  }
  EXPECT_GT(images, 0) << "the platform file names no image of the 32-bit class";
}

}  // namespace
}  // namespace paramlab
