// A text file on a recording device: each hand-over of the buffer is kept as one transfer.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "rtl_env.h"

namespace paramlab::testing {

struct Device {
  std::vector<std::u16string> transfers;  // what each output hand-over carried
  std::deque<std::u16string> input;       // what each refill delivers; empty: end of input
  int flushes_at_end = 0;

  std::u16string all() const {
    std::u16string s;
    for (const auto& t : transfers) s += t;
    return s;
  }
};

inline Device* current_device = nullptr;

inline void record_output(TEXTREC& f) {
  if (f.BUFPOS > 0) current_device->transfers.emplace_back(f.BUFPTR, f.BUFPTR + f.BUFPOS);
  f.BUFPOS = 0;
}

inline void deliver_input(TEXTREC& f) {
  f.BUFPOS = 0;
  f.BUFEND = 0;
  if (current_device->input.empty()) return;
  std::u16string next = current_device->input.front();
  current_device->input.pop_front();
  std::copy(next.begin(), next.end(), f.BUFPTR);
  f.BUFEND = static_cast<int32_t>(next.size());
}

inline void count_flush(TEXTREC&) { current_device->flushes_at_end += 1; }

class TextFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bind_runtime_conversions(); }
  void SetUp() override {
    current_device = &device;
    INOUTRES() = 0;
  }
  void TearDown() override { INOUTRES() = 0; }

  // An output file on the recording device; line_flush gives it the flush of a character device.
  TEXTREC& output(bool line_flush = false) {
    ASSIGN(file, "");
    file.MODE = FMOUTPUT;
    file.INOUTFUNC = record_output;
    if (line_flush) file.FLUSHFUNC = record_output;
    return file;
  }

  TEXTREC& input(std::initializer_list<std::u16string> refills) {
    ASSIGN(file, "");
    file.MODE = FMINPUT;
    file.INOUTFUNC = deliver_input;
    device.input.assign(refills.begin(), refills.end());
    return file;
  }

  std::u16string pending() const { return std::u16string(file.BUFPTR, file.BUFPTR + file.BUFPOS); }

  Device device;
  TEXTREC file{};
};

}  // namespace paramlab::testing
