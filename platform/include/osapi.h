// The one place that chooses the platform: the Windows interface the runtime calls.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define NOGDI
#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>
// The separator of names in paths; the other one is accepted and turned into it.
inline constexpr char16_t os_path_separator = u'\\';
#else
#include "posix_winapi.h"
inline constexpr char16_t os_path_separator = u'/';
#endif

#include <cstdint>

// Wide text crosses the boundary as the platform's WCHAR; the runtime holds char16_t.
inline LPWSTR os_wide(char16_t* p) { return reinterpret_cast<LPWSTR>(p); }
inline LPCWSTR os_wide(const char16_t* p) { return reinterpret_cast<LPCWSTR>(p); }

// The runtime keeps handles as 32-bit values; the platform passes them as HANDLE.
inline HANDLE os_handle(uint32_t h) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<int32_t>(h)));
}
inline uint32_t os_handle_value(HANDLE h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
