// Reading numbers from text files, and converting the tokens read.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// read_text_sint reads a plain decimal token in place and calls the general route,
// which reads every other case (refills, long and cut tokens, other bases, errors) alone.
void read_text_sint_general(TEXTREC& F, int32_t& L);
int32_t val_sint_wide(int32_t DESTSIZE, const char16_t* S, int32_t S_LEN, int32_t& CODE);
int32_t val_sint(int32_t DESTSIZE, const ShortString& S, int32_t& CODE);
int32_t INITVAL(const ShortString& S, bool& NEGATIV, uint8_t& BASE);

}  // namespace paramlab
