// DWARF line tables of version 5 read from untrusted bytes: a look-up, and headers that lie.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lineinfo/dwarf_lines.h"

namespace paramlab {
namespace {

struct Writer : std::vector<uint8_t> {
  void u8(unsigned v) { push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void u64(uint64_t v) { u32(static_cast<uint32_t>(v)), u32(static_cast<uint32_t>(v >> 32)); }
  void str(const std::string& s) { insert(end(), s.begin(), s.end()), u8(0); }
  void uleb(uint64_t v) {
    do u8((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    while ((v >>= 7) != 0);
  }
  void sleb(int64_t v) {
    bool more = true;
    while (more) {
      uint8_t b = v & 0x7F;
      v >>= 7;
      more = !((v == 0 && !(b & 0x40)) || (v == -1 && (b & 0x40)));
      u8(more ? b | 0x80 : b);
    }
  }
};

enum : unsigned { LNCT_path = 1, LNCT_directory_index = 2, FORM_string = 0x08, FORM_udata = 0x0f };

// The directory and file tables of a version 5 header; a test may replace either.
struct Tables {
  Writer directories, files;
};

Tables usual_tables() {
  Tables t;
  t.directories.u8(1), t.directories.uleb(LNCT_path), t.directories.uleb(FORM_string);
  t.directories.uleb(2), t.directories.str("build"), t.directories.str("src");
  t.files.u8(2);
  t.files.uleb(LNCT_path), t.files.uleb(FORM_string), t.files.uleb(LNCT_directory_index), t.files.uleb(FORM_udata);
  t.files.uleb(2), t.files.str("a.cpp"), t.files.uleb(1), t.files.str("a.cpp"), t.files.uleb(1);
  return t;
}

// Lines 7 and 9 of file 1 at 0x1000 and 0x1004, the sequence ending at 0x1008.
Writer usual_program() {
  Writer program;
  program.u8(0), program.uleb(9), program.u8(2), program.u64(0x1000);
  program.u8(3), program.uleb(6), program.u8(1);                                  // line 7
  program.u8(2), program.uleb(4), program.u8(3), program.uleb(2), program.u8(1);  // +4, line 9
  program.u8(2), program.uleb(4), program.u8(0), program.uleb(1), program.u8(1);  // +4, end
  return program;
}

// One unit of the tables (src/a.cpp is file 1) and the program.
Writer unit(const Tables& t, const Writer& program = usual_program()) {
  Writer header;
  header.u8(1), header.u8(1), header.u8(1), header.u8(0xFB), header.u8(14), header.u8(13);
  for (unsigned n : {0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1}) header.u8(n);
  header.insert(header.end(), t.directories.begin(), t.directories.end());
  header.insert(header.end(), t.files.begin(), t.files.end());
  Writer u;
  u.u32(0), u.u16(5), u.u8(8), u.u8(0), u.u32(static_cast<uint32_t>(header.size()));
  u.insert(u.end(), header.begin(), header.end());
  u.insert(u.end(), program.begin(), program.end());
  uint32_t length = static_cast<uint32_t>(u.size() - 4);
  for (int i = 0; i < 4; ++i) u[i] = static_cast<uint8_t>(length >> (8 * i));
  return u;
}

LineSections sections_of(const Writer& w) { return {{w.data(), w.size()}, {}, {}}; }

TEST(DwarfLines, Version5LookUp) {
  const Writer w = unit(usual_tables());
  ASSERT_TRUE(readable_line_tables(sections_of(w)));
  const struct {
    uint64_t pc;
    bool found;
    const char* source;
    int line;
  } cases[] = {
      {0x1000, true, "src/a.cpp", 7}, {0x1003, true, "src/a.cpp", 7}, {0x1004, true, "src/a.cpp", 9},
      {0x1007, true, "src/a.cpp", 9}, {0x1008, false, "", 0},         {0x0FFF, false, "", 0},
  };
  for (const auto& c : cases) {
    ShortString source;
    int32_t line = -1;
    EXPECT_EQ(find_line(sections_of(w), c.pc, source, line), c.found) << std::hex << c.pc;
    EXPECT_EQ(std::string(source.TEXT, source.LEN), c.source) << std::hex << c.pc;
    EXPECT_EQ(line, c.line) << std::hex << c.pc;
  }
}

// Headers whose counts promise more than their bytes hold are damage, found at once.
TEST(DwarfLines, TablesThatPromiseMoreThanTheyHold) {
  Tables no_format = usual_tables();
  no_format.files.clear();
  no_format.files.u8(0), no_format.files.uleb(uint64_t{1} << 40);  // entries of no attributes
  Tables too_many = usual_tables();
  too_many.directories.clear();
  too_many.directories.u8(1), too_many.directories.uleb(LNCT_path), too_many.directories.uleb(FORM_string);
  too_many.directories.uleb(1000000), too_many.directories.str("src");
  Tables unknown_form = usual_tables();
  unknown_form.directories[2] = 0x7F;  // the directory path's form
  const struct {
    const char* what;
    Tables tables;
  } cases[] = {
      {"file entries without attributes", no_format},
      {"more directories than bytes", too_many},
      {"a form no line table uses", unknown_form},
  };
  for (const auto& c : cases) EXPECT_FALSE(readable_line_tables(sections_of(unit(c.tables)))) << c.what;
  EXPECT_FALSE(readable_line_tables({})) << "no line table at all";
}

// A program that moves the line past any bound, by a step of its own or by a special opcode, reads
// to its end; such a line is unknown, while the source still counts.
TEST(DwarfLines, LinesMovedPastAnyBound) {
  const struct {
    const char* what;
    int64_t first, second;
    bool special;
  } cases[] = {
      {"advance past the largest", INT64_MAX - 10, 100, false},
      {"advance past the smallest", INT64_MIN + 10, -100, false},
      {"special opcode past the largest", INT64_MAX - 1, 0, true},
  };
  for (const auto& c : cases) {
    Writer program;
    program.u8(0), program.uleb(9), program.u8(2), program.u64(0x1000);
    program.u8(3), program.sleb(c.first);
    if (c.special) program.u8(13 + 13);  // no address step, the line moved by -5 + 13
    else program.u8(3), program.sleb(c.second), program.u8(1);
    program.u8(2), program.uleb(4), program.u8(0), program.uleb(1), program.u8(1);
    const Writer w = unit(usual_tables(), program);
    EXPECT_TRUE(readable_line_tables(sections_of(w))) << c.what;
    ShortString source;
    int32_t line = -1;
    EXPECT_TRUE(find_line(sections_of(w), 0x1000, source, line)) << c.what;
    EXPECT_EQ(std::string(source.TEXT, source.LEN), "src/a.cpp") << c.what;
    EXPECT_EQ(line, 0) << c.what;
  }
}

}  // namespace
}  // namespace paramlab
