// Untyped files opened by name: the record and the sharing bits of FILEMODE.
#pragma once

#include <cstdint>

namespace paramlab {

constexpr int32_t FILERECNAMELENGTH = 256;

// A file of records of RECSIZE bytes. NAME holds up to 255 characters and a terminating 0.
struct FILEREC {
  uint32_t HANDLE;
  int32_t MODE;
  int32_t RECSIZE;
  uint8_t _PRIVATE[32];
  uint8_t USERDATA[32];
  char16_t NAME[FILERECNAMELENGTH];
};

// FILEMODE: its low two bits give an untyped open's access, the bits above them its sharing for
// every open by name. Initially file_access::read_write, shared with no one.
namespace file_access {
constexpr uint8_t read = 0;
constexpr uint8_t write = 1;
constexpr uint8_t read_write = 2;
constexpr uint8_t bits = 3;  // the access bits; 3 itself names no access and is refused
}  // namespace file_access
constexpr uint8_t FMSHARECOMPAT = 0;
constexpr uint8_t FMSHAREEXCLUSIVE = 16;
constexpr uint8_t FMSHAREDENYWRITE = 32;
constexpr uint8_t FMSHAREDENYREAD = 48;
constexpr uint8_t FMSHAREDENYNONE = 64;
extern uint8_t FILEMODE;

}  // namespace paramlab
