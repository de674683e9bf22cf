// The error box: the output device of the standard files of a program that is not a console program.
#pragma once

#include <cstdint>

#include "osapi.h"
#include "textrec.h"

namespace paramlab {

constexpr int32_t ERRORBUFSIZE = 1024;
extern char ERRORBUF[ERRORBUFSIZE + 1];
extern int32_t ERRORLEN;
// How the box is shown: MessageBoxA, or a test's stand-in.
extern decltype(&MessageBoxA) ERRORBOXSHOW;

void ASSIGNERROR(TEXTREC& T);
void ERROROPEN(TEXTREC& F);
void ERRORWRITE(TEXTREC& F);
void ERRORCLOSE(TEXTREC& F);

}  // namespace paramlab
