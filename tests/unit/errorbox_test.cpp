// The error box on both platforms, with a stand-in for the message box: when a box is shown, what
// it shows, and that text beyond a full box goes on into the next one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl_env.h"
#include "system/errorbox.h"

namespace paramlab {
namespace {

struct Box {
  std::string caption, text;
  UINT style;
  bool owned;
};
std::vector<Box> boxes;

int WINAPI record_box(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  boxes.push_back({caption, text, style, owner != nullptr});
  return IDOK;
}

class ErrorBox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::bind_runtime_conversions(); }
  void SetUp() override {
    boxes.clear();
    ERRORLEN = 0;
    ERRORBUF[0] = 0;
    INOUTRES() = 0;
    ERRORBOXSHOW = record_box;
    ASSIGNERROR(file);
  }
  void TearDown() override {
    ERRORBOXSHOW = MessageBoxA;
    INOUTRES() = 0;
  }
  void line(const char* text) {
    write_text_shortstr(0, file, text);
    writeln_end(file);
    ASSERT_EQ(INOUTRES(), 0);
  }
  TEXTREC file{};
};

TEST_F(ErrorBox, AReportIsOneBoxCompletedByItsEmptyLine) {
  EXPECT_EQ(file.MODE, FMOUTPUT);
  line("Runtime error 201 at $00401000");
  line("  $00401000");
  line("  $00402000");
  EXPECT_TRUE(boxes.empty());
  line("");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].text, "Runtime error 201 at $00401000\r\n  $00401000\r\n  $00402000\r\n\r\n");
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(boxes[0].owned);
  EXPECT_EQ(ERRORLEN, 0);
  CLOSE(file);  // nothing left to show
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ErrorBox, AnEmptyLineAloneIsNoText) {
  // Shown only when more than three characters are held and the last three are line breaks.
  line("");
  EXPECT_TRUE(boxes.empty());
  line("");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "\r\n\r\n");
}

TEST_F(ErrorBox, WhatIsLeftIsShownAtTheClose) {
  line("first line");
  write_text_shortstr(0, file, "no line end");
  EXPECT_TRUE(boxes.empty());
  CLOSE(file);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "first line\r\nno line end");
  EXPECT_EQ(file.MODE, FMCLOSED);
}

TEST_F(ErrorBox, AFullBoxIsShownAndTheTextGoesOnInTheNext) {
  // 1023 bytes, then a character whose 8-bit form may take more than the one byte left: a box
  // never splits a character, and nothing is dropped.
  std::string before(1023, 'a');
  std::string wide_one;
  WIDESTRINGMANAGER.WIDE2ANSIMOVEPROC(u"\u00E9", wide_one, 1);
  ASSERT_FALSE(wide_one.empty());
  for (size_t done = 0; done < before.size(); done += 200) {
    write_text_shortstr(0, file, before.substr(done, 200).c_str());
  }
  write_text_widestr(0, file, WideString(u"\u00E9z", 2));
  CLOSE(file);
  ASSERT_EQ(boxes.size(), 2u);
  const size_t first = wide_one.size() == 1 ? 1024 : 1023;
  EXPECT_EQ(boxes[0].text.size(), first);
  EXPECT_EQ(boxes[0].text + boxes[1].text, before + wide_one + "z");
}

}  // namespace
}  // namespace paramlab
