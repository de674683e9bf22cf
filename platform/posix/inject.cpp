// Failures on request: counts the calls of the layer functions and fails the one a test chose.
#include "inject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace posix_layer {

namespace {

// The names of the calls, in the order of Call.
#define PARAMLAB_INJECT_NAME_inject(name) #name,
#define PARAMLAB_INJECT_NAME_no_inject(name)
// Built from the same list as Call, with the no_inject lines expanding to nothing, so a Call value
// is also the index of its name.
constexpr const char* names[] = {
#define OSAPI_FUNCTION(module, injection, result, name, parameters) PARAMLAB_INJECT_NAME_##injection(name)
#include "osapi_functions.inc"
};
#undef PARAMLAB_INJECT_NAME_no_inject
#undef PARAMLAB_INJECT_NAME_inject
static_assert(sizeof names / sizeof names[0] == static_cast<unsigned>(Call::count));

// The chosen failure and the running counts, which rise even when no failure is chosen.
struct Plan {
  bool read = false;
  int call = -1;  // none
  unsigned long nth = 0;
  DWORD error = 0;
  unsigned long counts[static_cast<unsigned>(Call::count)] = {};
};
Plan plan;

void read_plan() {
  // Set before the early returns, so an absent or colonless variable is not looked up again at
  // every call.
  plan.read = true;
  const char* spec = std::getenv("PARAMLAB_INJECT");
  if (!spec) return;
  const char* colon = std::strchr(spec, ':');
  if (!colon) return;
  // Lengths are compared first, so a name that merely begins another does not match; an unknown
  // name leaves call at -1.
  for (unsigned k = 0; k < static_cast<unsigned>(Call::count); ++k)
    if (std::strlen(names[k]) == static_cast<size_t>(colon - spec) && std::strncmp(names[k], spec, colon - spec) == 0)
      plan.call = static_cast<int>(k);
  char* end = nullptr;
  plan.nth = std::strtoul(colon + 1, &end, 10);
  // NAME:3:5 gives nth 3 and error 5; NAME:3 gives error 0, which lets the call go on.
  plan.error = *end == ':' ? static_cast<DWORD>(std::strtoul(end + 1, nullptr, 10)) : 0;
}

}  // namespace

DWORD injected_error(Call call) {
  if (!plan.read) read_plan();
  const unsigned k = static_cast<unsigned>(call);
  // Raised before the comparison, so the first call is number 1, and calls after the nth go on
  // again.
  const unsigned long n = ++plan.counts[k];
  return static_cast<int>(k) == plan.call && n == plan.nth ? plan.error : 0;
}

void report_injection_counts() {
  const char* path = std::getenv("PARAMLAB_INJECT_COUNTS");
  if (!path) return;
  if (FILE* out = std::fopen(path, "w")) {
    for (unsigned k = 0; k < static_cast<unsigned>(Call::count); ++k)
      std::fprintf(out, "%s %lu\n", names[k], plan.counts[k]);
    std::fclose(out);
  }
}

}  // namespace posix_layer
