// The reader of PE images: look-ups in a small image built here, and damaged copies of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lineinfo/debuginfo_pe.h"

namespace paramlab {
namespace {

std::string text(const ShortString& s) { return std::string(s.TEXT, s.LEN); }

// Little-endian bytes, appended.
struct Bytes : std::vector<uint8_t> {
  void u8(unsigned v) { push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
  void str(const std::string& s) { insert(end(), s.begin(), s.end()), u8(0); }
  void name8(const std::string& s) {
    for (size_t i = 0; i < 8; ++i) u8(i < s.size() ? s[i] : 0);
  }
  void uleb(uint64_t v) {
    do u8((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    while ((v >>= 7) != 0);
  }
  void sleb(int64_t v) {
    for (bool more = true; more;) {
      uint8_t b = v & 0x7F;
      v >>= 7;
      more = !((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40)));
      u8(b | (more ? 0x80 : 0));
    }
  }
  void put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*this)[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
};

constexpr uint32_t BASE = 0x400000, TEXT = 0x1000;
// The image of a 64-bit build (PE32+) lies at its linker's default base, above 4 GiB.
constexpr uint64_t BASE64 = 0x140000000;

// An image of i386 (PE32, its C names decorated) or of x86-64 (PE32+, 64-bit addresses in its line
// program, names as the compiler gave them).
enum class Format { pe32, pe32_plus };

// A line program of version 4: src/a.cpp lines 10 and 11 in f1, then b.cpp line 20 in a::work.
//   base+0x1000 line 10 | +0x1005 line 11 | +0x100A b.cpp line 20 | +0x1010 end
Bytes line_table(Format format = Format::pe32) {
  Bytes header;
  header.u8(1);     // minimum instruction length
  header.u8(1);     // operations per instruction
  header.u8(1);     // default is_stmt
  header.u8(0xFB);  // line base -5
  header.u8(14);    // line range
  header.u8(13);    // opcode base
  for (unsigned n : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(n);
  header.str("src");
  header.u8(0);
  header.str("a.cpp"), header.uleb(1), header.uleb(0), header.uleb(0);
  header.str("b.cpp"), header.uleb(0), header.uleb(0), header.uleb(0);
  header.u8(0);
  Bytes program;
  if (format == Format::pe32) {
    program.u8(0), program.uleb(5), program.u8(2), program.u32(BASE + TEXT);  // set address
  } else {
    program.u8(0), program.uleb(9), program.u8(2), program.u64(BASE64 + TEXT);
  }
  program.u8(3), program.sleb(9), program.u8(1);                                  // line 10, copy
  program.u8(2), program.uleb(5), program.u8(3), program.sleb(1), program.u8(1);  // +5, line 11
  program.u8(2), program.uleb(5), program.u8(4), program.uleb(2);                 // +5, file 2
  program.u8(3), program.sleb(9), program.u8(1);                                  // line 20
  program.u8(2), program.uleb(6), program.u8(0), program.uleb(1), program.u8(1);  // +6, end of sequence
  Bytes unit;
  unit.u32(0);
  unit.u16(4);
  unit.u32(static_cast<uint32_t>(header.size()));
  unit.insert(unit.end(), header.begin(), header.end());
  unit.insert(unit.end(), program.begin(), program.end());
  unit.put32(0, static_cast<uint32_t>(unit.size() - 4));
  return unit;
}

struct Symbol {
  std::string name;
  uint32_t value;
  int16_t section;
  uint16_t type;
  uint8_t storage;
};

// The image: headers, the section table, the code, .debug_line (a long name), the symbols, the
// string table.
Bytes image(Format format = Format::pe32) {
  const bool plus = format == Format::pe32_plus;
  const Bytes lines = line_table(format);
  // i386 decorates a C name with a leading underscore; x86-64 leaves it, and its mangled names start
  // with "_Z" (a leading underscore of its own must stay).
  const std::string work = plus ? "_ZN1a4workEv" : "__ZN1a4workEv";
  const std::vector<Symbol> symbols = {
      {".text", 0, 1, 0, 3},  // a section symbol: not a function
      {plus ? "f1" : "_f1", 0, 1, 0x20, 2},
      {"L_inner", 0x8, 1, 0, 6},  // a label: not a function
      {work, 0xA, 1, 0x20, 2},    // a long name, in the string table
      {"_data", 0x0, 2, 0, 2},    // in another section
  };
  Bytes strings;  // after its length word
  strings.str(".debug_line");
  const uint32_t symbol_name_at = static_cast<uint32_t>(strings.size()) + 4;
  strings.str(work);

  const uint32_t optional_size = plus ? 240 : 224;
  const uint32_t headers = 0x40 + 24 + optional_size + 2 * 40;
  const uint32_t text_at = headers;
  const uint32_t line_at = text_at + 0x100;
  const uint32_t symbols_at = line_at + static_cast<uint32_t>(lines.size());
  Bytes b;
  b.u16(0x5A4D);
  b.resize(0x3C);
  b.u32(0x40);
  b.u32(0x4550);
  b.u16(plus ? 0x8664 : 0x14C), b.u16(2), b.u32(0), b.u32(symbols_at), b.u32(static_cast<uint32_t>(symbols.size())),
      b.u16(static_cast<uint16_t>(optional_size)), b.u16(0x102);
  size_t optional = b.size();
  if (plus) {
    b.u16(0x20B);
    b.resize(optional + 24);
    b.u64(BASE64);
  } else {
    b.u16(0x10B);
    b.resize(optional + 28);
    b.u32(BASE);
  }
  b.resize(optional + optional_size);
  b.name8(".text"), b.u32(0x100), b.u32(TEXT), b.u32(0x100), b.u32(text_at), b.resize(b.size() + 16);
  b.name8("/4"), b.u32(static_cast<uint32_t>(lines.size())), b.u32(0x3000), b.u32(static_cast<uint32_t>(lines.size())),
      b.u32(line_at), b.resize(b.size() + 16);
  b.resize(b.size() + 0x100, 0xCC);
  b.insert(b.end(), lines.begin(), lines.end());
  for (const Symbol& s : symbols) {
    if (s.name.size() > 8) b.u32(0), b.u32(symbol_name_at);
    else b.name8(s.name);
    b.u32(s.value), b.u16(static_cast<uint16_t>(s.section)), b.u16(s.type), b.u8(s.storage), b.u8(0);
  }
  b.u32(static_cast<uint32_t>(strings.size()) + 4);
  b.insert(b.end(), strings.begin(), strings.end());
  return b;
}

// Both formats give the same look-ups, each at its own base.
TEST(PeDebugInfo, LooksUpFunctionSourceAndLine) {
  for (const Format format : {Format::pe32, Format::pe32_plus}) {
    const bool plus = format == Format::pe32_plus;
    SCOPED_TRACE(plus ? "PE32+" : "PE32");
    // A 32-bit process cannot hold the addresses of an image above 4 GiB.
    if (plus && sizeof(uintptr_t) < 8) continue;
    const uint64_t base = plus ? BASE64 : BASE;
    const Bytes bytes = image(format);
    auto info = open_pe_debug_info(bytes.data(), bytes.size());
    ASSERT_TRUE(info);
    using K = AddressKind;
    const struct {
      const char* what;
      uint32_t address;
      K kind;
      const char* function;
      const char* source;
      int line;
    } cases[] = {
        {"a return address inside a statement", 0x401003, K::return_address, "f1", "src/a.cpp", 10},
        {"a return address that starts the next statement", 0x401005, K::return_address, "f1", "src/a.cpp", 10},
        {"a fault at the start of a statement", 0x401005, K::fault_address, "f1", "src/a.cpp", 11},
        {"a call that ends its function", 0x40100A, K::return_address, "f1", "src/a.cpp", 11},
        {"a fault at the next function's start", 0x40100A, K::fault_address, "work", "b.cpp", 20},
        {"the last byte of the sequence", 0x401010, K::return_address, "work", "b.cpp", 20},
        {"code past the line table", 0x401011, K::return_address, "work", "", 0},
    };
    for (const auto& c : cases) {
      CodeLocation where;
      const uintptr_t address = static_cast<uintptr_t>(base + (c.address - BASE));
      EXPECT_TRUE(info->find(address, c.kind, where)) << c.what;
      EXPECT_EQ(text(where.function), c.function) << c.what;
      EXPECT_EQ(text(where.source), c.source) << c.what;
      EXPECT_EQ(where.line, c.line) << c.what;
    }
    CodeLocation where;
    EXPECT_FALSE(info->find(static_cast<uintptr_t>(base + 0xFFF), AddressKind::fault_address, where))
        << "below the code";
    EXPECT_FALSE(info->find(static_cast<uintptr_t>(base + 0x1100), AddressKind::fault_address, where))
        << "past the code";
  }
}

TEST(PeDebugInfo, ImageMovedFromItsBase) {
  const Bytes bytes = image();
  auto info = open_pe_debug_info(bytes.data(), bytes.size(), 0x10000000);
  ASSERT_TRUE(info);
  CodeLocation where;
  ASSERT_TRUE(info->find(0x10001005, AddressKind::fault_address, where));
  EXPECT_EQ(where.line, 11);
  EXPECT_EQ(text(where.function), "f1");
}

// Every shorter copy loses part of the string table at its end, and with it the name of the line
// table's section: none has line information. Each damaged byte must leave the reader unharmed.
TEST(PeDebugInfo, DamagedCopiesNeverFault) {
  const Bytes bytes = image();
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(open_pe_debug_info(bytes.data(), n)) << n << " bytes";
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
      Bytes damaged = bytes;
      damaged[at] = value;
      auto info = open_pe_debug_info(damaged.data(), damaged.size());
      if (!info) continue;
      CodeLocation where;
      for (uint32_t address : {0x401000u, 0x401005u, 0x40100Au, 0x401010u})
        info->find(address, AddressKind::return_address, where);
    }
  }
}

TEST(PeDebugInfo, FetchesOnlyHeadersSymbolsAndTheLineTable) {
  const Bytes bytes = image();
  std::vector<uint8_t> copy(bytes.size(), 0);
  std::vector<bool> fetched(bytes.size(), false);
  fetch_pe_debug_parts(copy.data(), copy.size(), [&](size_t offset, size_t count) {
    ASSERT_LE(offset + count, bytes.size());
    for (size_t i = offset; i < offset + count; ++i) copy[i] = bytes[i], fetched[i] = true;
  });
  for (size_t i = 0; i < bytes.size(); ++i) {
    bool code = bytes[i] == 0xCC;  // the code is never needed
    EXPECT_TRUE(code ? !fetched[i] : fetched[i] || bytes[i] == 0) << "byte " << i;
  }
  auto info = open_pe_debug_info(copy.data(), copy.size());
  ASSERT_TRUE(info);
  CodeLocation where;
  ASSERT_TRUE(info->find(0x40100A, AddressKind::fault_address, where));
  EXPECT_EQ(text(where.source), "b.cpp");
}

}  // namespace
}  // namespace paramlab
