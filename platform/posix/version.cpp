// The version of Windows the layer presents: the NT family, unless a test or the environment asks for the older one.
#include <cstdlib>
#include <cstring>

#include "posix_error.h"
#include "version.h"

using namespace posix_layer;

namespace {

// PARAMLAB_LAYER_VERSION=win98 in the environment presents the older family to a whole program,
// as a per-program version setting does on Windows.
DWORD family_at_start() {
  const char* version = std::getenv("PARAMLAB_LAYER_VERSION");
  return version && std::strcmp(version, "win98") == 0 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
}

DWORD platform_family = family_at_start();

constexpr DWORD extended_size = sizeof(OSVERSIONINFOA) + 8;  // the EX form's five further fields

}  // namespace

namespace posix_layer {

void present_platform_family(DWORD platform_id) { platform_family = platform_id; }

}  // namespace posix_layer

// Emulates GetVersionExA: NT 6.2 build 9200, what a program without a manifest is told, or 4.10
// build 2222 of the older family when a test asks for it; a size other than the record's (148) or
// the EX record's (156) fails with 122. Leaves out the EX record's service-pack and suite fields (0).
BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (!lpVersionInformation) return fail_with(ERROR_INVALID_PARAMETER);
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != extended_size) return fail_with(ERROR_INSUFFICIENT_BUFFER);
  std::memset(reinterpret_cast<char*>(lpVersionInformation) + sizeof(DWORD), 0, size - sizeof(DWORD));
  bool nt = platform_family == VER_PLATFORM_WIN32_NT;
  lpVersionInformation->dwMajorVersion = nt ? 6 : 4;
  lpVersionInformation->dwMinorVersion = nt ? 2 : 10;
  lpVersionInformation->dwBuildNumber = nt ? 9200 : 2222;
  lpVersionInformation->dwPlatformId = platform_family;
  if (!nt) std::strcpy(lpVersionInformation->szCSDVersion, " A");
  return TRUE;
}
