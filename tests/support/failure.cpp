// Harness failures: the exception and the byte escaping used in failure messages.
#include "failure.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace paramlab::test {

// Turns failed harness calls into exceptions and makes raw bytes readable in their messages.
void fail(const std::string& what) { throw HarnessFailure(what); }

void fail_errno(const std::string& what) {
  // Saved first, since building the message may change errno.
  const int e = errno;
  throw HarnessFailure(what + ": " + std::strerror(e));
}

std::string printable(std::string_view bytes, std::size_t limit) {
  std::string out = "\"";
  // The limit counts bytes before escaping: with a limit of 4, "abcdef" becomes "...cdef".
  if (bytes.size() > limit) {
    out += "...";
    bytes.remove_prefix(bytes.size() - limit);
  }
  for (const char ch : bytes) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += ch;  // UTF-8 passes through
        }
    }
  }
  return out + "\"";
}

}  // namespace paramlab::test
