// Character sets: the UTF-8 ANSI code page, conversions between 8-bit and wide text, and wide-string storage.
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "inject.h"
#include "low_mapping.h"
#include "posix_error.h"
#include "utf8.h"
#include "utf_units.h"

using namespace posix_layer;

namespace {

// The system's ANSI (0), OEM (1) and thread (3) code pages are all UTF-8 here.
bool is_utf8(UINT code_page) {
  return code_page == CP_ACP || code_page == CP_OEMCP || code_page == CP_THREAD_ACP || code_page == CP_UTF8;
}

// The iconv name of another Windows code page: the ISO and ASCII pages by their own names, the rest
// as the C library's iconv names them ("CP1252", "CP437", "CP932", ...).
std::string iconv_name(UINT code_page) {
  if (code_page == 20127) return "ASCII";
  if (code_page >= 28591 && code_page <= 28599) return "ISO-8859-" + std::to_string(code_page - 28590);
  if (code_page == 28603) return "ISO-8859-13";
  if (code_page == 28605) return "ISO-8859-15";
  return "CP" + std::to_string(code_page);
}

const char* native_utf16() { return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE"; }

// Converts in with iconv from one character set to the other, appending to out. Input that iconv
// cannot convert (ill-formed, cut off, or missing from the target) is replaced by substitute, one
// per sequence, unless strict, which fails with 1113. Returns 0 or the Windows error number.
DWORD convert_with_iconv(const char* to, const char* from, std::string_view in, size_t unit,
                         std::string_view substitute, bool strict, std::string& out, bool* substituted) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return ERROR_INVALID_PARAMETER;
  auto* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char chunk[1024];
  DWORD result = 0;
  while (src_left > 0) {
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
    int error = errno;
    out.append(chunk, dst);
    if (done != static_cast<size_t>(-1) || error == E2BIG) continue;
    if (strict) {
      result = ERROR_NO_UNICODE_TRANSLATION;
      break;
    }
    out.append(substitute);
    *substituted = true;
    // A whole surrogate pair that the target lacks is one character, and one substitute.
    size_t skip = unit;
    if (unit == 2 && src_left >= 4) {
      char16_t pair[2];
      std::memcpy(pair, src, 4);
      if (utf::is_high_surrogate(pair[0]) && utf::is_low_surrogate(pair[1])) skip = 4;
    }
    skip = error == EINVAL ? src_left : std::min(skip, src_left);
    src += skip;
    src_left -= skip;
  }
  // A stateful target returns to its initial shift state.
  char* dst = chunk;
  size_t dst_left = sizeof chunk;
  if (result == 0 && iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<size_t>(-1)) out.append(chunk, dst);
  iconv_close(cd);
  return result;
}

// Hands a conversion to the caller: its size for capacity 0, else the text when it fits.
template <class Char>
int deliver(const std::basic_string<Char>& text, Char* out, int capacity) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return fail_with(ERROR_INSUFFICIENT_BUFFER);
  int size = static_cast<int>(text.size());
  if (capacity == 0) return size;
  if (size > capacity) return fail_with(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(out, text.data(), text.size() * sizeof(Char));
  return size;
}

}  // namespace

// Emulates GetACP: the ANSI code page is UTF-8 (65001) on Linux. Nothing is left out.
UINT WINAPI GetACP() { return CP_UTF8; }

// Emulates IsDBCSLeadByte for the ANSI code page, UTF-8, which has no double-byte lead bytes.
// Nothing is left out.
BOOL WINAPI IsDBCSLeadByte(BYTE) { return FALSE; }

// Emulates MultiByteToWideChar for UTF-8 (CP_ACP, CP_UTF8) and, through iconv, the other code pages
// it knows (87 for the rest). Leaves out the flags other than MB_PRECOMPOSED (accepted, no effect)
// and MB_ERR_INVALID_CHARS (1004 for them); bytes another code page leaves undefined become U+FFFD.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (DWORD e = injected_error(Call::MultiByteToWideChar)) return fail_with(e);
  if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
    return fail_with(ERROR_INVALID_PARAMETER);
  if (dwFlags & ~static_cast<DWORD>(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) return fail_with(ERROR_INVALID_FLAGS);
  bool strict = dwFlags & MB_ERR_INVALID_CHARS;
  size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::string_view in(lpMultiByteStr, length);
  std::u16string wide;
  if (is_utf8(CodePage)) {
    if (utf8_to_utf16(in, true, wide).ill_formed && strict) return fail_with(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    std::string bytes;
    bool substituted = false;
    std::string_view fffd(reinterpret_cast<const char*>(&utf::replacement_character),
                          sizeof utf::replacement_character);
    if (DWORD error = convert_with_iconv(native_utf16(), iconv_name(CodePage).c_str(), in, 1, fffd, strict, bytes,
                                         &substituted))
      return fail_with(error);
    wide.resize(bytes.size() / 2);
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
  }
  return deliver(wide, lpWideCharStr, cchWideChar);
}

// Emulates WideCharToMultiByte for UTF-8 (CP_ACP, CP_UTF8), where the default-character arguments
// must be null (87) and only WC_ERR_INVALID_CHARS is a flag (1004), and through iconv for the other
// code pages it knows, where a missing character becomes lpDefaultChar or "?". Leaves out best-fit
// mapping (never done, as WC_NO_BEST_FIT_CHARS asks) and the composition flags (ignored).
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (DWORD e = injected_error(Call::WideCharToMultiByte)) return fail_with(e);
  if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr))
    return fail_with(ERROR_INVALID_PARAMETER);
  size_t length = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                    : static_cast<size_t>(cchWideChar);
  std::u16string_view in(lpWideCharStr, length);
  std::string bytes;
  if (is_utf8(CodePage)) {
    if (lpDefaultChar || lpUsedDefaultChar) return fail_with(ERROR_INVALID_PARAMETER);
    if (dwFlags & ~WC_ERR_INVALID_CHARS) return fail_with(ERROR_INVALID_FLAGS);
    if (utf16_to_utf8(in, bytes) && (dwFlags & WC_ERR_INVALID_CHARS)) return fail_with(ERROR_NO_UNICODE_TRANSLATION);
  } else {
    if (dwFlags & WC_ERR_INVALID_CHARS) return fail_with(ERROR_INVALID_FLAGS);
    bool substituted = false;
    std::string_view raw(reinterpret_cast<const char*>(in.data()), in.size() * 2);
    std::string_view substitute = lpDefaultChar && *lpDefaultChar ? std::string_view(lpDefaultChar) : "?";
    if (DWORD error = convert_with_iconv(iconv_name(CodePage).c_str(), native_utf16(), raw, 2, substitute, false, bytes,
                                         &substituted))
      return fail_with(error);
    if (lpUsedDefaultChar) *lpUsedDefaultChar = substituted;
  }
  return deliver(bytes, lpMultiByteStr, cbMultiByte);
}

namespace {

// A string's block: how it was had, its 32-bit byte length, then the units and a NUL.
struct StringHead {
  uint32_t mapped;  // bytes of the mapping that holds it, 0 when it came from the C heap
  uint32_t bytes;
};

// A large string (the console's cells at exit) is mapped below 4 GiB, so that its address fits the
// 32-bit parameters of a window message. Smaller ones come from the C heap, which in a program
// that is not position-independent lies below 4 GiB as well (an address-checked build's does not).
constexpr size_t mapped_from = 64 * 1024;

StringHead* allocate_low(size_t size) {
  if (size < mapped_from) {
    auto* head = static_cast<StringHead*>(std::malloc(size));
    if (head) head->mapped = 0;
    return head;
  }
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t length = (size + page - 1) / page * page;
  if (length > UINT32_MAX) return nullptr;
  void* mapping = map_low(length);
  if (!mapping) return nullptr;
  static_cast<StringHead*>(mapping)->mapped = static_cast<uint32_t>(length);
  return static_cast<StringHead*>(mapping);
}

}  // namespace

// Emulates SysAllocStringLen: ui units from strIn (zeros when it is null) and a NUL, after the
// 32-bit byte length; a large string below 4 GiB. Leaves out the string cache.
BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (DWORD e = injected_error(Call::SysAllocStringLen)) {
    fail_with(e);
    return nullptr;
  }
  if (ui > (UINT32_MAX - sizeof(StringHead) - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
  uint32_t bytes = ui * static_cast<uint32_t>(sizeof(OLECHAR));
  StringHead* head = allocate_low(sizeof(StringHead) + bytes + sizeof(OLECHAR));
  if (!head) return nullptr;
  head->bytes = bytes;
  auto* text = reinterpret_cast<OLECHAR*>(head + 1);
  if (strIn) std::memcpy(text, strIn, bytes);
  else std::memset(text, 0, bytes);
  text[ui] = 0;
  return text;
}

// Emulates SysFreeString; a null string is left alone. Nothing is left out.
void WINAPI SysFreeString(BSTR bstrString) {
  if (!bstrString) return;
  StringHead* head = reinterpret_cast<StringHead*>(bstrString) - 1;
  if (head->mapped) munmap(head, head->mapped);
  else std::free(head);
}
