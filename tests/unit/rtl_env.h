// Test set-up for unit tests of the runtime: the conversions and positioning bound as at start-up.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "error_numbers.h"
#include "sysfile/sysfile.h"
#include "sysfile/sysfile_seek.h"
#include "sysfile/sysos.h"
#include "sysfile/utf8.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

namespace paramlab::testing {

inline void bind_runtime_conversions() {
  LOADUNICODEAPI();
  INITWIDESTRINGMANAGER();
  INITWIN32WIDESTRINGS();
  SETUPPROCVARS();
}

// A tag of this run for the names of its temporary files, so that runs of several builds at once
// (whose files by name lock each other out) keep apart.
inline const std::string& run_tag() {
  static const std::string tag = std::to_string(std::random_device{}());
  return tag;
}

inline std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> v;
  for (int b : list) v.push_back(static_cast<uint8_t>(b));
  return v;
}

}  // namespace paramlab::testing
