// The listener tool's answers and the screen it prints, over a program's memory that the test plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "listener.h"

namespace {

// Two programs' memory: each holds a console record at 0x1000 of one row of two cells.
class TwoPrograms : public listener::Memory {
 public:
  bool write(uint32_t pid, uint32_t address, const void* data, size_t size) override {
    writes.push_back({pid, address});
    uint32_t handle = 0;
    if (size == 4) std::memcpy(&handle, data, 4);
    return handle == 9;  // the listener's own
  }
  bool read(uint32_t pid, uint32_t address, void* data, size_t size) override {
    reads.push_back({pid, address});
    const char16_t mark = pid == 100 ? u'A' : u'B';
    if (address == 0x1000 && size == 28) {
      const uint32_t record[7] = {0, 0, 2, 1, 0x07, 4, 0x2000};
      std::memcpy(data, record, size);
      return true;
    }
    if (address == 0x2000 && size == 8) {
      const char16_t cells[4] = {mark, 0x07, mark, 0x07};
      std::memcpy(data, cells, size);
      return true;
    }
    return false;
  }
  std::vector<std::pair<uint32_t, uint32_t>> writes, reads;
};

std::string text_of(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Two programs end at once: each one's screen is read from its own memory, whatever the listener
// took last.
TEST(ListenerSession, ReadsEachScreenFromTheProgramThatSentIt) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TwoPrograms memory;
  listener::Options options;
  listener::Session session(options, 9, out, memory);
  bool done = false;
  EXPECT_EQ(session.answer(0xC333, 100, 0x3000, 100, done), listener::query_deny);
  EXPECT_EQ(session.answer(0xC333, 200, 0x3000, 200, done), listener::query_deny);
  session.answer(0xC334, 0, 0x1000, 100, done);
  session.answer(0xC334, 0, 0x1000, 200, done);
  EXPECT_EQ(memory.writes, (std::vector<std::pair<uint32_t, uint32_t>>{{100, 0x3004}, {200, 0x3004}}));
  const std::string text = text_of(out);
  EXPECT_NE(text.find("row 0|AA\nend of screen\n"), std::string::npos) << text;
  EXPECT_NE(text.find("row 0|BB\nend of screen\n"), std::string::npos) << text;
  EXPECT_LT(text.find("row 0|AA"), text.find("row 0|BB")) << text;
  std::fclose(out);
}

// Where the sender is known, a query naming another process is let pass and writes nothing, at the
// first query as at the second (which names the process its 0xC336 gave).
TEST(ListenerSession, TakesOnlyTheProcessThatSentTheQuery) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  TwoPrograms memory;
  listener::Options first, second;
  second.take = listener::Take::second;
  listener::Session at_first(first, 9, out, memory), at_second(second, 9, out, memory);
  bool done = false;
  EXPECT_EQ(at_first.answer(0xC333, 200, 0x3000, 100, done), 0);
  EXPECT_EQ(at_second.answer(0xC336, 1, 200, 100, done), listener::query_deny);
  EXPECT_EQ(at_second.answer(0xC333, 1, 0x3000, 100, done), 0);
  EXPECT_TRUE(memory.writes.empty());
  EXPECT_EQ(at_second.answer(0xC336, 1, 100, 100, done), listener::query_deny);
  EXPECT_EQ(at_second.answer(0xC333, 1, 0x3000, 100, done), listener::query_deny);
  EXPECT_EQ(memory.writes, (std::vector<std::pair<uint32_t, uint32_t>>{{100, 0x3004}}));
  // A sender the platform cannot show (process 0, from another process namespace) reaches nothing,
  // whatever process its query names.
  memory.writes.clear();
  memory.reads.clear();
  listener::Session unseen(first, 9, out, memory);
  EXPECT_EQ(unseen.answer(0xC333, 0, 0x3000, 0, done), 0);
  EXPECT_EQ(unseen.answer(0xC333, 100, 0x3000, 0, done), 0);
  unseen.answer(0xC334, 0, 0x1000, 0, done);
  EXPECT_TRUE(memory.writes.empty());
  EXPECT_TRUE(memory.reads.empty());
  std::fclose(out);
}

// A program's memory holding one console record at 0x1000, of the sizes the case gives; the cells,
// wherever it says, read as blanks.
class OneRecord : public listener::Memory {
 public:
  uint32_t record[7] = {};
  bool write(uint32_t, uint32_t, const void*, size_t) override { return true; }
  bool read(uint32_t, uint32_t address, void* data, size_t size) override {
    reads.push_back({address, size});
    if (address == 0x1000 && size == sizeof record) std::memcpy(data, record, size);
    else std::memset(data, 0, size);
    return true;
  }
  std::vector<std::pair<uint32_t, size_t>> reads;
};

// Sizes are checked in 64 bits against the cap before anything is read or allocated for the cells:
// a record whose width x height x 2 wraps, or one past the cap, is refused with its record read
// alone; one at the cap is read.
TEST(ListenerSession, ARecordPastTheCapIsRefusedUnread) {
  struct Case {
    const char* name;
    uint32_t width, height;
    int32_t length;
    const char* note;  // what the listener writes after the screen's head line
    size_t reads;      // the record's read, and the cells' when they are read
  };
  const Case cases[] = {
      // 0x80020004 x 0xFFFC0008 x 2 is 2^65 + 64: 64 in 64-bit unsigned arithmetic.
      {"width x height x 2 wraps 64 bits", 0x80020004, 0xFFFC0008, 64, "error: 9223372036854775840 cells", 1},
      {"32768 x 32767: 4 GiB of cells", 32768, 32767, 32768 * 32767 * 2, "error: 1073709056 cells", 1},
      {"no columns and 4 billion rows", 0, 0xFFFFFFFF, 0, "end of screen", 1},
      {"1024 x 1024, the cap", 1024, 1024, 1024 * 1024 * 2, "row 0|", 2},
      {"1024 x 1025, past it", 1024, 1025, 1024 * 1025 * 2, "error: 1049600 cells", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    OneRecord memory;
    const uint32_t record[7] = {0, 0, c.width, c.height, 0x07, static_cast<uint32_t>(c.length), 0x2000};
    std::memcpy(memory.record, record, sizeof record);
    listener::Options options;
    listener::Session session(options, 9, out, memory);
    bool done = false;
    session.answer(0xC334, 0, 0x1000, 100, done);
    const std::string text = text_of(out);
    EXPECT_NE(text.find(c.note), std::string::npos) << text;
    ASSERT_EQ(memory.reads.size(), c.reads) << text;
    if (c.reads == 2) {
      EXPECT_EQ(memory.reads[1], (std::pair<uint32_t, size_t>{0x2000, 4u << 20}));
    }
    std::fclose(out);
  }
}

// The command line: what each form asks for, and the message of each that is wrong.
TEST(ListenerOptions, ParsesEachFormAndNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    listener::Action action;
    std::string error;
  };
  const Case cases[] = {
      {{}, true, listener::Action::listen, ""},
      {{"--help"}, true, listener::Action::help, ""},
      {{"--once", "--version"}, true, listener::Action::version, ""},
      {{"--take", "second", "--once"}, true, listener::Action::listen, ""},
      {{"--bogus"}, false, listener::Action::listen, "unknown option --bogus"},
      {{"stray"}, false, listener::Action::listen, "unknown argument stray"},
      {{"--take", "sometimes"}, false, listener::Action::listen, "unknown --take sometimes"},
      {{"--out"}, false, listener::Action::listen, "--out needs a value"},
      {{"--handle", "0"}, false, listener::Action::listen, "--handle needs a number from 1 to 4294967295"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"console-listener"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
    listener::Options options;
    std::string error;
    EXPECT_EQ(listener::parse_options(static_cast<int>(argv.size()), argv.data(), options, error), c.ok);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
