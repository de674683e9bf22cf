// The wide-string manager: conversions between 8-bit and wide text.
#pragma once

#include <string>

#include "paramlab.h"

namespace paramlab {

using TWIDE2ANSIMOVEPROC = void (*)(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
using TANSI2WIDEMOVEPROC = void (*)(const char* SOURCE, WideString& DEST, int32_t LEN);
using TCASEWIDESTRINGPROC = WideString (*)(const WideString& S);
using TWIDECHARTYPEPROC = uint16_t (*)(char16_t WC, uint32_t DWINFOTYPE);

struct TWIDESTRINGMANAGER {
  TWIDE2ANSIMOVEPROC WIDE2ANSIMOVEPROC;
  TANSI2WIDEMOVEPROC ANSI2WIDEMOVEPROC;
  TCASEWIDESTRINGPROC UPPERWIDESTRINGPROC;
  TCASEWIDESTRINGPROC LOWERWIDESTRINGPROC;
  TWIDECHARTYPEPROC WIDECHARTYPEPROC;
};

extern TWIDESTRINGMANAGER WIDESTRINGMANAGER;

void INITWIDESTRINGMANAGER();
void DEFAULTWIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
void DEFAULTANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN);
// Case copies that change only the ASCII letters.
WideString DEFAULTWIDEUPPER(const WideString& S);
WideString DEFAULTWIDELOWER(const WideString& S);

// The system's ANSI code page conversions, case mappings and character types, over the function
// variables (installed by INITWIN32WIDESTRINGS).
void INITWIN32WIDESTRINGS();
void WIN32WIDE2ANSIMOVE(const char16_t* SOURCE, std::string& DEST, int32_t LEN);
void WIN32ANSI2WIDEMOVE(const char* SOURCE, WideString& DEST, int32_t LEN);
WideString WIN32WIDEUPPER(const WideString& S);
WideString WIN32WIDELOWER(const WideString& S);
uint16_t WIN32WIDECHARTYPE(char16_t WC, uint32_t DWINFOTYPE);

}  // namespace paramlab
