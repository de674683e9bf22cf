// Pages of the process's own: VirtualAlloc and VirtualFree as anonymous mappings, which take no lock
// and allocate nothing, so that the report of a fault may make one.
#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "posix_error.h"

namespace {

// The size of each live mapping, which munmap needs and MEM_RELEASE does not give.
struct Mapping {
  std::atomic<uintptr_t> base;
  size_t size;
};
constexpr size_t most_mappings = 64;
Mapping mappings[most_mappings];

}  // namespace

// Emulates VirtualAlloc for a new region reserved and committed at once, read-write and zeroed,
// at an address the system picks. Leaves out reserving alone, committing part of a region, a given
// address and every other protection (ERROR_INVALID_PARAMETER), and more than 64 regions at once
// (ERROR_NOT_ENOUGH_MEMORY).
LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  if (lpAddress || dwSize == 0 || flAllocationType != (MEM_COMMIT | MEM_RESERVE) || flProtect != PAGE_READWRITE) {
    posix_layer::fail_with(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* region = mmap(nullptr, dwSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    posix_layer::fail_with(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (Mapping& m : mappings) {
    uintptr_t free_slot = 0;
    if (m.base.compare_exchange_strong(free_slot, reinterpret_cast<uintptr_t>(region))) {
      m.size = dwSize;
      return region;
    }
  }
  munmap(region, dwSize);
  posix_layer::fail_with(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

// Emulates VirtualFree with MEM_RELEASE of a whole region VirtualAlloc gave (dwSize 0). Leaves out
// decommitting.
BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  if (!lpAddress || dwSize != 0 || dwFreeType != MEM_RELEASE) return posix_layer::fail_with(ERROR_INVALID_PARAMETER);
  for (Mapping& m : mappings) {
    if (m.base.load() != reinterpret_cast<uintptr_t>(lpAddress)) continue;
    const size_t size = m.size;
    m.base.store(0);
    munmap(lpAddress, size);
    return TRUE;
  }
  return posix_layer::fail_with(ERROR_INVALID_ADDRESS);
}
