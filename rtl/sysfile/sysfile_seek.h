// Positions of handles, in bytes from the start of the file, and the positioning function SETUPPROCVARS finds.
#pragma once

#include <cstdint>

#include "osapi.h"

namespace paramlab {

// SetFilePointerEx where the system has it; null, positions go through SetFilePointer's 32 bits.
extern decltype(&SetFilePointerEx) SETFILEPOINTEREX;
void SETUPPROCVARS();

void DO_SEEK(uint32_t HANDLE, int64_t POS);
void DO_SEEK_CURRENT(uint32_t HANDLE, int64_t POS);
int64_t DO_SEEKEND(uint32_t HANDLE);
int64_t DO_FILEPOS(uint32_t HANDLE);
int64_t DO_FILESIZE(uint32_t HANDLE);

}  // namespace paramlab
