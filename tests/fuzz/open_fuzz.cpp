// Fuzz target: opening text files by name (ASSIGN, REWRITE, OPENTEXT for appending and reading,
// CLOSE) with any name, in a directory of its own: a name too long for the record is refused and
// creates nothing, and a file that opens reads back what was written to it.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "error_numbers.h"
#include "sysfile/sysfile_seek.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

using namespace paramlab;

namespace {

[[noreturn]] void fail(const char* what, long a, long b) {
  std::fprintf(stderr, "%s (%ld, %ld)\n", what, a, b);
  std::abort();
}

// Removes what the last input left in the directory; returns how many entries there were.
int clear_directory() {
  int entries = 0;
  DIR* d = opendir(".");
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    ++entries;
    unlink(e->d_name);
  }
  closedir(d);
  return entries;
}

char sandbox[] = "/tmp/paramlab-fuzz-open-XXXXXX";

void remove_sandbox() {
  clear_directory();
  if (chdir("/") == 0) rmdir(sandbox);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!mkdtemp(sandbox) || chdir(sandbox) != 0) std::abort();
  std::atexit(remove_sandbox);
  LOADUNICODEAPI();
  INITWIDESTRINGMANAGER();
  INITWIN32WIDESTRINGS();
  SETUPPROCVARS();
  return 0;
}

// Input: a byte that picks the name's form (bit 0: 8-bit, else UTF-16 units from byte pairs) and
// the byte form of the file (bits 1-2), then the name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1200) return -1;
  const bool narrow = data[0] & 1;
  const TFILEENCODING encoding = static_cast<TFILEENCODING>((data[0] >> 1) % 4);
  std::u16string units;
  std::string bytes;
  if (narrow) {
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    bytes = bytes.substr(0, bytes.find('\0'));
  } else {
    for (size_t k = 1; k + 1 < size; k += 2) units.push_back(static_cast<char16_t>(data[k] | data[k + 1] << 8));
    units = units.substr(0, units.find(u'\0'));
  }
  // Separators would leave the directory; an empty name is the standard handles; the console
  // names open the terminal.
  for (char16_t c : units)
    if (c == u'/' || c == u'\\') return -1;
  if (bytes.find_first_of("/\\") != std::string::npos) return -1;
  if (units.empty() && bytes.empty()) return -1;
  if (units == u"CONIN$" || units == u"CONOUT$" || bytes == "CONIN$" || bytes == "CONOUT$") return -1;

  INOUTRES() = 0;
  TEXTREC f{};
  if (narrow) ASSIGN(f, bytes.c_str());
  else ASSIGN(f, units.data(), static_cast<int32_t>(units.size()), encoding);
  INOUTRES() = 0;
  REWRITE(f);
  const uint16_t opened = INOUTRES();
  // A unit takes at most three bytes of UTF-8 (a pair four for two units).
  const size_t least_units = narrow ? bytes.size() / 3 : units.size();
  if (least_units > 255 && opened == 0) fail("a name longer than the record opened", static_cast<long>(least_units), 0);
  if (opened == 0) {
    write_text_sint(0, f, 4711);
    writeln_end(f);
    CLOSE(f);
    if (INOUTRES() != 0) fail("writing the new file", INOUTRES(), 0);
    OPENTEXT(f, FMAPPEND);
    write_text_sint(0, f, -12);
    writeln_end(f);
    CLOSE(f);
    if (INOUTRES() != 0) fail("appending", INOUTRES(), 0);
    OPENTEXT(f, FMINPUT);
    if (INOUTRES() != 0) fail("opening for reading", INOUTRES(), 0);
    int32_t first = 0, second = 0;
    read_text_sint(f, first);
    read_text_sint(f, second);
    if (INOUTRES() != 0 || first != 4711 || second != -12) fail("reading back", first, second);
    CLOSE(f);
  } else {
    CLOSE(f);
  }
  INOUTRES() = 0;
  const int entries = clear_directory();
  if (opened == 0 && entries != 1) fail("files made by one open", entries, 1);
  if (opened != 0 && entries != 0) fail("files made by a refused open", entries, 0);
  return 0;
}
