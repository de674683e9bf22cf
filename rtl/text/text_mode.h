// The mode rule of text operations: whether a file's mode lets it be read or written, and the code when not.
#pragma once

#include "error_numbers.h"
#include "textrec.h"

namespace paramlab {

// Reads need FMINPUT; a file open for output or appending gives 104, any other mode 103.
inline uint16_t input_mode_error(const TEXTREC& file) {
  if (file.MODE == FMINPUT) return 0;
  if (file.MODE == FMOUTPUT || file.MODE == FMAPPEND) return io_result::file_not_open_for_input;
  return io_result::file_not_open;
}

// Writes, line ends and flushes need FMOUTPUT; a file open for input gives 105, any other mode 103.
inline uint16_t output_mode_error(const TEXTREC& file) {
  if (file.MODE == FMOUTPUT) return 0;
  return file.MODE == FMINPUT ? io_result::file_not_open_for_output : io_result::file_not_open;
}

// Closing needs one of the open modes; any other gives 103.
inline uint16_t close_mode_error(const TEXTREC& file) {
  if (file.MODE == FMINPUT || file.MODE == FMOUTPUT || file.MODE == FMAPPEND) return 0;
  return io_result::file_not_open;
}

// Whether an operation may go on: no earlier code stands and the mode's code is 0; else sets that code.
inline bool mode_allows(uint16_t code) {
  if (INOUTRES() != 0) return false;
  if (code == 0) return true;
  INOUTRES() = code;
  return false;
}

inline bool may_read(const TEXTREC& file) { return mode_allows(input_mode_error(file)); }
inline bool may_write(const TEXTREC& file) { return mode_allows(output_mode_error(file)); }

}  // namespace paramlab
