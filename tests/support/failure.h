// Harness failures: what a harness call throws when it times out, loses its child or is misused.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace paramlab::test {

// Thrown by every harness call that cannot do what it was asked; GoogleTest reports
// the message and ends the test, so a broken run fails instead of hanging.
class HarnessFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& what);

// Throws with strerror(errno) appended.
[[noreturn]] void fail_errno(const std::string& what);

// Bytes as a C-like string literal (\r, \n, \xNN), for messages; keeps the last `limit` bytes.
std::string printable(std::string_view bytes, std::size_t limit = 2000);

}  // namespace paramlab::test
