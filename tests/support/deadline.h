// Safety time-outs: the point in time a harness wait gives up and fails the test.
#pragma once

#include <algorithm>
#include <chrono>

namespace paramlab::test {

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit) : limit_(limit), end_(std::chrono::steady_clock::now() + limit) {}

  bool passed() const { return std::chrono::steady_clock::now() >= end_; }

  // A poll(2) time-out in milliseconds: at most `cap`, never past the deadline.
  int poll_ms(int cap) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, cap));
  }

  long long limit_ms() const { return limit_.count(); }

 private:
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point end_;
};

}  // namespace paramlab::test
