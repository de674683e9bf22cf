// The Unicode tables of the layer: simple case mappings and character types of the BMP.
#pragma once

#include <cstddef>
#include <cstdint>

namespace posix_layer {

// Every stride-th character from first to last maps to itself plus delta.
struct CaseRun {
  uint16_t first;
  uint16_t last;
  int32_t delta;
  uint8_t stride;
};

// The characters from first up to the next run's first have the C1_ type word type.
struct TypeRun {
  uint16_t first;
  uint16_t type;
};

extern const CaseRun upper_runs[];
extern const size_t upper_runs_count;
extern const CaseRun lower_runs[];
extern const size_t lower_runs_count;
extern const TypeRun type_runs[];
extern const size_t type_runs_count;

// The simple upper- and lower-case forms of a code unit (itself where it has none), and its type.
char16_t to_upper(char16_t unit);
char16_t to_lower(char16_t unit);
uint16_t char_type(char16_t unit);

}  // namespace posix_layer
