// Untyped files: records of bytes read from a file opened by name, by record number.
#include <algorithm>
#include <cstring>

#include "error_numbers.h"
#include "osapi.h"
#include "paramlab.h"
#include "sysfile.h"
#include "sysfile/sysfile_open.h"
#include "sysfile/sysfile_seek.h"
#include "sysos.h"

namespace paramlab {
namespace {

bool is_open(const FILEREC& f) { return f.MODE == FMINPUT || f.MODE == FMOUTPUT || f.MODE == FMINOUT; }

// Reads up to count bytes in reads of at most 1 GiB, until the end of the input or a failure.
// A pipe or a terminal hands over what has arrived so far: a short read is not the end there, and
// stopping at it would give up the bytes of a record begun but not completed.
int64_t read_bytes(uint32_t h, uint8_t* to, int64_t count) {
  int64_t total = 0;
  while (count > 0) {
    int32_t part = static_cast<int32_t>(std::min<int64_t>(count, 0x40000000));
    int32_t got = DO_READ(h, to + total, part);
    if (got <= 0) break;
    total += got;
    count -= got;
  }
  return total;
}

}  // namespace

// The first private byte keeps what became of the name: the open refuses any but a kept one.
void ASSIGN(FILEREC& file, const char* name) {
  if (INOUTRES() != 0) return;
  std::memset(&file, 0, sizeof file);
  file.HANDLE = UNUSEDHANDLE;
  file.MODE = FMCLOSED;
  file._PRIVATE[0] = static_cast<uint8_t>(store_name(file.NAME, name));
}

// A failed open leaves the record closed, so that a later CLOSE touches no handle.
void RESET(FILEREC& file, int32_t record_size) {
  if (INOUTRES() != 0) return;
  if (is_open(file)) CLOSE(file);
  else if (file.MODE != FMCLOSED) INOUTRES() = io_result::file_not_assigned;
  if (INOUTRES() != 0) return;
  // A record size below 1 would make every count and position meaningless.
  if (record_size <= 0) {
    INOUTRES() = io_result::file_not_found;
    return;
  }
  if (auto stored = static_cast<StoredName>(file._PRIVATE[0]); stored != StoredName::kept) {
    refuse_name(stored);
    return;
  }
  DO_OPEN(file, file.NAME, FILEMODE);
  file.RECSIZE = record_size;
  if (INOUTRES() != 0) {
    file.MODE = FMCLOSED;
    file.HANDLE = UNUSEDHANDLE;
  }
}

void BLOCKREAD(FILEREC& file, void* buffer, int32_t count, int32_t& done) {
  done = 0;
  if (INOUTRES() != 0) return;
  switch (file.MODE) {
    case FMINPUT:
    case FMINOUT: break;
    case FMOUTPUT: INOUTRES() = io_result::file_not_open_for_input; return;
    default: INOUTRES() = io_result::file_not_open; return;
  }
  if (count <= 0) return;
  int64_t got = read_bytes(file.HANDLE, static_cast<uint8_t*>(buffer), int64_t{count} * file.RECSIZE);
  done = static_cast<int32_t>(got / file.RECSIZE);
}

void BLOCKREAD(FILEREC& file, void* buffer, int32_t count) {
  if (INOUTRES() != 0) return;
  int32_t done = 0;
  BLOCKREAD(file, buffer, count, done);
  if (INOUTRES() == 0 && done < count) INOUTRES() = io_result::read_short;
}

int64_t FILESIZE(FILEREC& file) {
  if (INOUTRES() != 0) return 0;
  if (!is_open(file)) {
    INOUTRES() = io_result::file_not_open;
    return 0;
  }
  if (file.RECSIZE <= 0) return 0;
  // A size that cannot be learnt is 0 records, as for a closed file; the result code says why.
  int64_t size = DO_FILESIZE(file.HANDLE);
  return size < 0 ? 0 : size / file.RECSIZE;
}

void SEEK(FILEREC& file, int64_t record) {
  if (INOUTRES() != 0) return;
  if (!is_open(file)) {
    INOUTRES() = io_result::file_not_open;
    return;
  }
  int64_t position;
  if (__builtin_mul_overflow(record, int64_t{file.RECSIZE}, &position)) {
    ERRNO() = ERROR_INVALID_PARAMETER;
    ERRNO2INOUTRES();
    return;
  }
  DO_SEEK(file.HANDLE, position);
}

// The standard handles a record with an empty name was bound to stay open.
void CLOSE(FILEREC& file) {
  if (INOUTRES() != 0) return;
  if (!is_open(file)) {
    INOUTRES() = io_result::file_not_open;
    return;
  }
  close_unless_standard(file.HANDLE);
  file.HANDLE = UNUSEDHANDLE;
  file.MODE = FMCLOSED;
}

}  // namespace paramlab
