// The runtime's per-thread values: two threads at once keep their own result codes, errors and
// standard files, and a thread starts from none of them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "file_fixture.h"

namespace paramlab {
namespace {

using ThreadVarsTest = testing::NamedFileTest;

// Two threads wait here for each other, as often as they come (std::barrier's wait can miss its
// wake-up on the Windows build's threads).
class Rendezvous {
 public:
  void arrive_and_wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    const int round = round_;
    if (++arrived_ == 2) {
      arrived_ = 0;
      ++round_;
      both_.notify_all();
    } else {
      both_.wait(hold, [&] { return round_ != round; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable both_;
  int arrived_ = 0;
  int round_ = 0;
};

struct Seen {
  TEXTREC* output = nullptr;
  uint16_t code = 0;
  int32_t error = 0;
  int32_t buffered = 0;
};

TEST_F(ThreadVarsTest, TwoThreadsKeepTheirOwnResultCodesAndStandardFiles) {
  INOUTRES() = io_result::file_not_found;
  Rendezvous both;
  // Each thread opens its OUTPUT on a file of its own, writes to it and leaves a result code and
  // an error of its own, while the other thread does the same.
  auto run = [&](int n, uint16_t code, int32_t error, Seen& seen) {
    EXPECT_EQ(INOUTRES(), 0);
    EXPECT_EQ(ERRNO(), 0);
    EXPECT_EQ(OUTPUT().MODE, 0);  // never opened on this thread
    ASSIGN(OUTPUT(), path("out" + std::to_string(n)).c_str());
    REWRITE(OUTPUT());
    EXPECT_EQ(INOUTRES(), 0);
    both.arrive_and_wait();
    for (int i = 0; i < 10 * n; ++i) write_text_sint(0, get_output(), n);
    INOUTRES() = code;
    ERRNO() = error;
    both.arrive_and_wait();
    seen = {&get_output(), INOUTRES(), ERRNO(), OUTPUT().BUFPOS};
    INOUTRES() = 0;
    CLOSE(OUTPUT());
  };
  Seen one, two;
  std::thread first(run, 1, io_result::disk_write_error, ERROR_ACCESS_DENIED, std::ref(one));
  std::thread second(run, 2, io_result::invalid_numeric_format, ERROR_BROKEN_PIPE, std::ref(two));
  first.join();
  second.join();
  EXPECT_NE(one.output, two.output);
  EXPECT_NE(one.output, &get_output());
  EXPECT_EQ(one.code, io_result::disk_write_error);
  EXPECT_EQ(two.code, io_result::invalid_numeric_format);
  EXPECT_EQ(one.error, ERROR_ACCESS_DENIED);
  EXPECT_EQ(two.error, ERROR_BROKEN_PIPE);
  EXPECT_EQ(one.buffered, 10);
  EXPECT_EQ(two.buffered, 20);
  EXPECT_EQ(content("out1"), std::string(10, '1'));
  EXPECT_EQ(content("out2"), std::string(20, '2'));
  EXPECT_EQ(INOUTRES(), io_result::file_not_found);  // this thread's code saw none of theirs
  INOUTRES() = 0;
}

}  // namespace
}  // namespace paramlab
