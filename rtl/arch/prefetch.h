// The prefetch test of the fault filter: some processors fault on a prefetch, where they must not.
#pragma once

namespace paramlab {

// Whether the instruction at P is a prefetch (x86_prefetch.cpp for both x86 processors; on 64-bit
// ARM, which never faults on one, aarch64/fault_linux.cpp says no).
bool IS_PREFETCH(const void* P);

}  // namespace paramlab
