// Opening files by name: the open flags, the names of file records, closing what an open gave.
#pragma once

#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// Opening by name. The flags: the access in the low two bits (file_access, as in FILEMODE), 0x100
// append, 0x1000 create or truncate, 0x10000 the record is not closed first.
constexpr int32_t OPEN_APPEND = 0x100;
constexpr int32_t OPEN_CREATE = 0x1000;
constexpr int32_t OPEN_NO_CLOSE = 0x10000;
void ALLOWSLASH(char16_t* P);
void DO_OPEN(uint32_t& HANDLE, int32_t& MODE, char16_t* P, int32_t FLAGS);
template <class FileRecord>
void DO_OPEN(FileRecord& F, char16_t* P, int32_t FLAGS) {
  DO_OPEN(F.HANDLE, F.MODE, P, FLAGS);
}
// Closes a handle that an open by name gave, unless it is one of the three standard handles, which
// stay open. Such a handle is the file's own also where it names a device (the null device, the
// terminal), so it is closed whatever it names; left open, every open and close would lose one.
void close_unless_standard(uint32_t H);

// What became of the name given to a file record. Only a kept name is opened: one too long for the
// record, or an 8-bit name that the code page does not convert exactly, would name another file.
enum class StoredName : uint8_t { kept, too_long, not_exact };
// The name of a file record: copies the name with its terminating 0, or leaves the record's name
// empty and says why its open is to refuse it.
StoredName store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char16_t* name, int32_t length);
StoredName store_name(char16_t (&NAME)[TEXTRECNAMELENGTH], const char* name);
// Sets the result code of the open of a refused name: the system's own number for a name too long
// (206), or for an invalid name (123).
void refuse_name(StoredName why);

}  // namespace paramlab
