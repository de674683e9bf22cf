// The wide-string manager: conversions between 8-bit and wide text.
#pragma once

#include <string>

#include "paramlab.h"

namespace paramlab {

using TWIDE2ANSIMOVEPROC = void (*)(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
using TANSI2WIDEMOVEPROC = void (*)(const char* SOURCE, WideString& DEST, int32_t LEN);

struct TWIDESTRINGMANAGER {
  TWIDE2ANSIMOVEPROC WIDE2ANSIMOVEPROC;
  TANSI2WIDEMOVEPROC ANSI2WIDEMOVEPROC;
};

extern TWIDESTRINGMANAGER WIDESTRINGMANAGER;

void INITWIDESTRINGMANAGER();
void DEFAULTWIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
void DEFAULTANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN);

// The system's ANSI code page conversions (installed by INITWIN32WIDESTRINGS).
void INITWIN32WIDESTRINGS();
void WIN32WIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
void WIN32ANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN);

}  // namespace paramlab
