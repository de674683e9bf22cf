// The program's own executable as the line-information back trace reads it.
#pragma once

#include <cstdint>

namespace paramlab {

// Opens the file for reading, shared with every other opener. False when it cannot be opened;
// INOUTRES is then left clear.
bool EXECUTABLE_OPEN(const char* path);
// Its size in bytes; a failure sets INOUTRES.
int64_t EXECUTABLE_SIZE();
// Moves to the byte at offset; a failure sets INOUTRES.
void EXECUTABLE_SEEK(int64_t offset);
// Reads count bytes at the current position; a failure or a short read sets INOUTRES.
void EXECUTABLE_READ(void* buffer, int32_t count);
void EXECUTABLE_CLOSE();
bool EXECUTABLE_ISOPEN();

}  // namespace paramlab
