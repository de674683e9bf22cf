// The plain names of functions that reports show: symbols demangled and cut to the function's own name.
#include <cxxabi.h>

#include <cstdlib>
#include <cstring>

#include "debuginfo.h"

namespace paramlab {

namespace {

// Index just past the last "::" that stands outside brackets and parentheses, or 0.
size_t own_name_start(const std::string& name) {
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '(' || c == '<' || c == '[' || c == '{') ++depth;
    else if ((c == ')' || c == '>' || c == ']' || c == '}') && depth > 0) --depth;
    else if (c == ':' && depth == 0 && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return start;
}

// Cuts the parameter list (and any qualifiers after it) off a demangled function name.
void cut_parameters(std::string& name) {
  size_t end = name.rfind(')');
  if (end == std::string::npos) return;
  int depth = 0;
  for (size_t i = end + 1; i-- > 0;) {
    if (name[i] == ')') ++depth;
    else if (name[i] == '(' && --depth == 0) {
      name.resize(i);
      return;
    }
  }
}

// A mangled name may refer back to what came before it (S_, S0_, T_, ...), and each reference may
// repeat all of that in the demangled name, so a name of a few hundred bytes can demangle to
// gigabytes. Names read from a damaged executable are untrusted: those longer, or with more
// references, than any real name comes near are shown as they are.
constexpr size_t DEMANGLE_LONGEST = 1024;
constexpr int DEMANGLE_REFERENCES = 24;

bool safe_to_demangle(const char* symbol) {
  size_t length = strnlen(symbol, DEMANGLE_LONGEST + 1);
  if (length > DEMANGLE_LONGEST) return false;
  int references = 0;
  for (size_t i = 0; i < length; ++i) {
    if (symbol[i] != 'S' && symbol[i] != 'T') continue;
    size_t j = i + 1;
    while (j < length && ((symbol[j] >= '0' && symbol[j] <= '9') || (symbol[j] >= 'A' && symbol[j] <= 'Z'))) ++j;
    if (j < length && symbol[j] == '_' && ++references > DEMANGLE_REFERENCES) return false;
  }
  return true;
}

}  // namespace

std::string plain_function_name(const char* symbol) {
  if (!symbol) return {};
  int status = -1;
  char* demangled = std::strncmp(symbol, "_Z", 2) == 0 && safe_to_demangle(symbol)
                        ? abi::__cxa_demangle(symbol, nullptr, nullptr, &status)
                        : nullptr;
  if (!demangled || status != 0) {
    std::free(demangled);
    return symbol;
  }
  std::string name(demangled);
  std::free(demangled);
  cut_parameters(name);
  return name.substr(own_name_start(name));
}

}  // namespace paramlab
