// Fuzz target: opening text files by name (ASSIGN, REWRITE, OPENTEXT for appending and reading,
// CLOSE) with any name, in a directory of its own: a name too long for the record is refused and
// creates nothing, a file that opens reads back what was written to it, and on Windows a device's
// name opens the device and makes no file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "error_numbers.h"
#include "sysfile/sysfile_seek.h"
#include "text/text.h"
#include "unicode/selection.h"
#include "unicode/widestr.h"

using namespace paramlab;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, long a, long b) {
  std::fprintf(stderr, "%s (%ld, %ld)\n", what, a, b);
  std::abort();
}

// Removes what the last input left in the directory; returns how many entries there were.
int clear_directory() {
  int entries = 0;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(".", error)) {
    ++entries;
    fs::remove(e.path(), error);
  }
  return entries;
}

fs::path sandbox;

void remove_sandbox() {
  clear_directory();
  std::error_code error;
  fs::current_path(fs::temp_directory_path(error), error);
  fs::remove(sandbox, error);
}

#ifdef _WIN32
constexpr bool windows_names = true;
#else
constexpr bool windows_names = false;
#endif

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// What the name opens besides a file of the directory. On Windows a name whose part before its
// first dot, less trailing blanks, is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9 (in any
// case, with any extension) names a device; on Linux every name is a file's.
enum class Named { file, null_device, other_device };

Named what_is_named(const std::u16string& name) {
  if (!windows_names) return Named::file;
  std::u16string base = name.substr(0, name.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  for (char16_t& c : base) c = upper(c);
  if (base == u"NUL") return Named::null_device;
  if (base == u"CON" || base == u"PRN" || base == u"AUX") return Named::other_device;
  if (base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) && base[3] >= u'1' && base[3] <= u'9')
    return Named::other_device;
  return Named::file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) std::abort();
  std::random_device random;
  do sandbox = temp / ("paramlab-fuzz-open-" + std::to_string(random()));
  while (!fs::create_directory(sandbox, error) && !error);
  fs::current_path(sandbox, error);
  if (error) std::abort();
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
  // Separators would leave the directory, and so would a colon on Windows (`C:name` is a name in
  // that drive's current directory; `name:stream` is a file's stream); an empty name is the
  // standard handles; the console names open the terminal.
  std::u16string name = units;
  if (narrow)
    for (char c : bytes) name.push_back(static_cast<unsigned char>(c));  // the ASCII of it is what counts here
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || (c == u':' && windows_names)) return -1;
  if (name.empty()) return -1;
  if (name == u"CONIN$" || name == u"CONOUT$") return -1;
  // The console, a serial or a printer port: left out as the console names are.
  const Named named = what_is_named(name);
  if (named == Named::other_device) return -1;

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
  if (named == Named::null_device && opened != 0 && name.size() <= 4) fail("the null device refused", opened, 0);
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
    int32_t first = -1, second = -1;
    read_text_sint(f, first);
    read_text_sint(f, second);
    // The null device takes every line and gives back nothing: the input ends at once.
    const bool null = named == Named::null_device;
    if (INOUTRES() != 0 || first != (null ? 0 : 4711) || second != (null ? 0 : -12)) fail("reading back", first, second);
    CLOSE(f);
  } else {
    CLOSE(f);
  }
  INOUTRES() = 0;
  const int entries = clear_directory();
  const int made = opened == 0 && named == Named::file ? 1 : 0;
  if (entries != made) fail(opened == 0 ? "files made by one open" : "files made by a refused open", entries, made);
  return 0;
}
