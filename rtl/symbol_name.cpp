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

}  // namespace

std::string plain_function_name(const char* symbol) {
  if (!symbol) return {};
  int status = -1;
  char* demangled = std::strncmp(symbol, "_Z", 2) == 0 ? abi::__cxa_demangle(symbol, nullptr, nullptr, &status)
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
