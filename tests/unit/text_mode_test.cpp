// The mode rule of every text operation: which modes let it go on, the code it sets in the others,
// and that a refused operation and one after an earlier code leave the file and its device untouched.
#include <gtest/gtest.h>

#include "text_fixture.h"

namespace paramlab {
namespace {

constexpr uint16_t ok = 0;
constexpr uint16_t closed = io_result::file_not_open;
constexpr uint16_t not_in = io_result::file_not_open_for_input;
constexpr uint16_t not_out = io_result::file_not_open_for_output;

constexpr int32_t NO_MODE = 0;  // a record no operation put into any mode
const struct {
  int32_t mode;
  const char* name;
} modes[] = {{FMCLOSED, "FMCLOSED"}, {FMINPUT, "FMINPUT"},   {FMOUTPUT, "FMOUTPUT"},
             {FMINOUT, "FMINOUT"},   {FMAPPEND, "FMAPPEND"}, {NO_MODE, "0"}};

int device_calls = 0;
void count_call(TEXTREC&) { device_calls += 1; }

void shortstr(TEXTREC& f) { write_text_shortstr(0, f, "ab"); }
void char_array(TEXTREC& f) { write_text_char_array(0, f, "ab", 1, false); }
void widestr(TEXTREC& f) { write_text_widestr(0, f, WideString(u"ab", 2)); }
void sint(TEXTREC& f) { write_text_sint(3, f, -7); }
void uint(TEXTREC& f) { write_text_uint(0, f, 7); }
void character(TEXTREC& f) { write_text_char(2, f, 'c'); }
void read_sint(TEXTREC& f) {
  int32_t value = -1;
  read_text_sint(f, value);
  EXPECT_EQ(value, INOUTRES() == 0 ? 1 : 0);  // the pending "1", or 0 when refused: never what it held
}

// One row per operation, one column per mode, in the order of `modes`.
const struct {
  const char* name;
  void (*run)(TEXTREC&);
  uint16_t code[std::size(modes)];
} operations[] = {
    //                                     FMCLOSED FMINPUT FMOUTPUT FMINOUT FMAPPEND  0
    {"write_text_shortstr", shortstr, {closed, not_out, ok, closed, closed, closed}},
    {"write_text_char_array", char_array, {closed, not_out, ok, closed, closed, closed}},
    {"write_text_widestr", widestr, {closed, not_out, ok, closed, closed, closed}},
    {"write_text_sint", sint, {closed, not_out, ok, closed, closed, closed}},
    {"write_text_uint", uint, {closed, not_out, ok, closed, closed, closed}},
    {"write_text_char", character, {closed, not_out, ok, not_out, not_out, not_out}},
    {"writeln_end", writeln_end, {closed, not_out, ok, closed, closed, closed}},
    {"FLUSH", FLUSH, {closed, not_out, ok, closed, closed, closed}},
    {"readln_end", readln_end, {closed, ok, not_in, closed, not_in, closed}},
    {"read_text_sint", read_sint, {closed, ok, not_in, closed, not_in, closed}},
    {"CLOSE", CLOSE, {closed, ok, ok, closed, ok, closed}},
};

class TextMode : public testing::TextFileTest {
 protected:
  // A record in the given mode over a counting device, with two characters pending and two to read.
  TEXTREC& in_mode(int32_t mode) {
    ASSIGN(file, "");
    file.MODE = mode;
    file.HANDLE = 1234;  // not a standard handle: CLOSE closes it
    file.INOUTFUNC = count_call;
    file.FLUSHFUNC = count_call;
    file.CLOSEFUNC = count_call;
    file.BUFPTR[0] = u'1';
    file.BUFPTR[1] = u' ';
    file.BUFPOS = 0;
    file.BUFEND = 2;
    device_calls = 0;
    return file;
  }

  void expect_untouched(const TEXTREC& f, int32_t mode) {
    EXPECT_EQ(f.MODE, mode);
    EXPECT_EQ(f.BUFPOS, 0);
    EXPECT_EQ(f.BUFEND, 2);
    EXPECT_EQ(device_calls, 0);
  }
};

TEST_F(TextMode, OperationByModeTable) {
  for (const auto& op : operations) {
    for (size_t m = 0; m < std::size(modes); ++m) {
      SCOPED_TRACE(std::string(op.name) + " in mode " + modes[m].name);
      INOUTRES() = 0;
      TEXTREC& f = in_mode(modes[m].mode);
      op.run(f);
      EXPECT_EQ(INOUTRES(), op.code[m]);
      if (op.code[m] != ok) expect_untouched(f, modes[m].mode);
    }
  }
}

TEST_F(TextMode, AnEarlierCodeStopsEveryOperationInEveryMode) {
  for (const auto& op : operations) {
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(op.name) + " in mode " + mode.name);
      TEXTREC& f = in_mode(mode.mode);
      INOUTRES() = io_result::disk_write_error;
      op.run(f);
      EXPECT_EQ(INOUTRES(), io_result::disk_write_error);
      expect_untouched(f, mode.mode);
    }
  }
}

}  // namespace
}  // namespace paramlab
