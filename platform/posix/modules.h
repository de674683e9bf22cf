// Modules a test registers beside the layer's own: a name and its exports, loaded by LoadLibraryA.
#pragma once

#include <cstddef>

#include "posix_winapi.h"

namespace posix_layer {

struct ModuleExport {
  const char* name;
  FARPROC address;
};

// Adds a module that LoadLibraryA finds by name (any case, ".dll" optional) and that GetProcAddress
// then looks up in exports; the name and the exports must outlive the process. A module registered
// again under the same name gets the new exports and released. released, when given, is called
// each time FreeLibrary takes the last load away, as a library's detach would run. Returns the
// module's handle, valid once loaded.
HMODULE register_module(const char* name, const ModuleExport* exports, size_t count, void (*released)() = nullptr);

// Takes a registered module away: LoadLibraryA no longer finds it, its handle no longer works.
void forget_module(const char* name);

// How often a registered module is loaded: LoadLibraryA adds one, FreeLibrary takes one away.
int module_load_count(HMODULE module);

}  // namespace posix_layer
