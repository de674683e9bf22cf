// The integers of the round-trip tests: every digit count, both signs and both extremes.
#pragma once

#include <cstdint>

namespace paramlab::test_numbers {

constexpr uint32_t COUNT = 1000000;

inline int32_t value_at(uint32_t i) {
  if (i % 4096 == 1) return INT32_MIN;
  if (i % 4096 == 2) return INT32_MAX;
  // A scattered 32-bit value, shifted right by 0 to 31 places: magnitudes of every length.
  return static_cast<int32_t>(i * 2654435761u) >> (i % 32);
}

// The field width the writer gives value i: 0 (the digits alone) up to 11, wider than some values.
inline int32_t width_at(uint32_t i) { return static_cast<int32_t>(i % 12); }

}  // namespace paramlab::test_numbers
