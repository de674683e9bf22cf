// The plain names of functions that reports show: a mangled name read to its function's own name,
// with the arguments of a template, by a bounded reader that allocates nothing.
#include <cstring>
#include <string_view>

#include "symbol_name.h"

#include "rarely_run.h"

namespace paramlab {

namespace {

// A mangled name may refer back to what came before it (S_, S0_, T_, ...), and each reference may
// repeat all of that in the demangled name. Names read from a damaged executable are untrusted:
// those longer, or with more references, than any real name comes near are shown as they are.
constexpr size_t DEMANGLE_LONGEST = 1024;
constexpr int DEMANGLE_REFERENCES = 24;
// How deep types may nest in template arguments.
constexpr int DEMANGLE_DEPTH = 16;

bool safe_to_demangle(std::string_view symbol) {
  if (symbol.size() > DEMANGLE_LONGEST) return false;
  int references = 0;
  for (size_t i = 0; i < symbol.size(); ++i) {
    if (symbol[i] != 'S' && symbol[i] != 'T') continue;
    size_t j = i + 1;
    while (j < symbol.size() && ((symbol[j] >= '0' && symbol[j] <= '9') || (symbol[j] >= 'A' && symbol[j] <= 'Z'))) ++j;
    if (j < symbol.size() && symbol[j] == '_' && ++references > DEMANGLE_REFERENCES) return false;
  }
  return true;
}

// Text of bounded length; whatever would not fit makes the whole reading fail.
struct Text {
  char data[DEMANGLE_LONGEST];
  size_t size = 0;
  bool ok = true;
  void add(std::string_view s) {
    if (s.empty()) return;
    if (s.size() > sizeof data - size) ok = false;
    if (!ok) return;
    std::memcpy(data + size, s.data(), s.size());
    size += s.size();
  }
  char last() const { return size ? data[size - 1] : '\0'; }
  std::string_view view() const { return {data, size}; }
};

// Reads the name of a function (its <name>, in the terms of the processor's C++ ABI); the type of
// its parameters that follows is not read. Anything this reader does not know fails it: the
// symbol is then shown as it is.
class Demangler {
 public:
  explicit Demangler(std::string_view m) : m_(m) {}

  bool function_name(Text& own) {
    if (!eat("_Z")) return false;
    return name(own) && own.ok;
  }

 private:
  bool eat(std::string_view s) {
    if (m_.substr(p_, s.size()) != s) return false;
    p_ += s.size();
    return true;
  }
  char peek(size_t ahead = 0) const { return p_ + ahead < m_.size() ? m_[p_ + ahead] : '\0'; }
  static bool digit(char c) { return c >= '0' && c <= '9'; }

  bool number(size_t& n) {
    if (!digit(peek())) return false;
    n = 0;
    while (digit(peek())) {
      n = n * 10 + static_cast<size_t>(m_[p_++] - '0');
      if (n > m_.size()) return false;
    }
    return true;
  }
  bool source_name(std::string_view& id) {
    size_t n;
    if (!number(n) || n > m_.size() - p_) return false;
    id = m_.substr(p_, n);
    p_ += n;
    // The name the compiler gives an anonymous namespace.
    if (id.substr(0, 11) == "_GLOBAL__N_") id = "(anonymous namespace)";
    return true;
  }
  // A number of a back reference or discriminator: digits and capitals, then "_".
  bool seq_id() {
    while (digit(peek()) || (peek() >= 'A' && peek() <= 'Z')) ++p_;
    return eat("_");
  }

  // <name>: a nested name, a local name, or an unscoped name with its template arguments.
  bool name(Text& own) {
    if (peek() == 'N') return nested_name(own);
    if (peek() == 'Z') return local_name(own);
    eat("St");
    eat("L");  // internal linkage: a function of its own file (static)
    if (!unqualified_name(own, {})) return false;
    if (peek() == 'I') return template_args(own, 0);
    return true;
  }

  RARELY_RUN bool nested_name(Text& own) {
    ++p_;
    while (peek() == 'r' || peek() == 'V' || peek() == 'K') ++p_;
    if (peek() == 'R' || peek() == 'O') ++p_;
    Text component, previous;
    bool any = false;
    while (!eat("E")) {
      if (p_ >= m_.size()) return false;
      if (peek() == 'I') {
        if (!any || !template_args(component, 0)) return false;
        continue;
      }
      if (peek() == 'S' && !any) {
        if (!substitution(component)) return false;
        any = true;
        continue;
      }
      if (peek() == 'L') ++p_;  // internal linkage
      previous = component;
      component = Text();
      if (!unqualified_name(component, previous.view())) return false;
      any = true;
    }
    if (!any) return false;
    own = component;
    return true;
  }

  // Z <encoding of the enclosing function> E <entity>: the entity's own name; what encloses it
  // (and the types of its parameters) is skipped.
  RARELY_RUN bool local_name(Text& own) {
    ++p_;
    Text enclosing;
    if (!name(enclosing)) return false;
    // The enclosing function's parameter types run up to the "E" that ends the encoding; they
    // are skipped by finding that "E" at the same nesting.
    int depth = 0;
    while (p_ < m_.size()) {
      const char c = m_[p_];
      if (depth == 0 && c == 'E') break;
      if (c == 'I' || c == 'N') ++depth;
      else if (c == 'E') --depth;
      else if (digit(c)) {
        std::string_view skipped;
        if (!source_name(skipped)) return false;
        continue;
      }
      ++p_;
    }
    if (!eat("E")) return false;
    if (eat("s")) {
      own.add("string literal");
      return true;
    }
    return name(own);
  }

  RARELY_RUN bool substitution(Text& t) {
    static const struct {
      const char* code;
      const char* text;
    } known[] = {{"St", "std"},          {"Sa", "std::allocator"}, {"Sb", "std::basic_string"}, {"Ss", "std::string"},
                 {"Si", "std::istream"}, {"So", "std::ostream"},   {"Sd", "std::iostream"}};
    for (const auto& k : known) {
      if (eat(k.code)) {
        t.add(k.text);
        if (std::strcmp(k.code, "St") == 0) {
          Text inner;
          if (!unqualified_name(inner, {})) return false;
          t.add("::");
          t.add(inner.view());
        }
        return true;
      }
    }
    return false;  // a back reference: what it stands for is not kept
  }

  // A source name, a constructor or destructor (named after its class), an operator, a lambda.
  RARELY_RUN bool unqualified_name(Text& t, std::string_view enclosing_class) {
    std::string_view id;
    if (digit(peek())) {
      if (!source_name(id)) return false;
      t.add(id);
    } else if (peek() == 'C' && (digit(peek(1)) || peek(1) == 'I')) {
      p_ += peek(1) == 'I' ? 3 : 2;
      t.add(class_name(enclosing_class));
    } else if (peek() == 'D' && digit(peek(1))) {
      p_ += 2;
      t.add("~");
      t.add(class_name(enclosing_class));
    } else if (eat("Ul")) {
      t.add("{lambda(");
      if (!type_list(t, 0, "E")) return false;
      t.add(")#");
      size_t n = 1;
      if (number(n)) n += 2;
      else n = 1;
      if (!eat("_")) return false;
      char digits[24];
      int k = 0;
      do digits[k++] = static_cast<char>('0' + n % 10);
      while ((n /= 10) != 0);
      while (k > 0) t.add(std::string_view(&digits[--k], 1));
      t.add("}");
    } else if (eat("Ut")) {
      t.add("{unnamed type}");
      if (!seq_id()) return false;
    } else if (!operator_name(t)) {
      return false;
    }
    while (eat("B")) {  // an ABI tag, which the report leaves out
      if (!source_name(id)) return false;
    }
    return true;
  }

  static std::string_view class_name(std::string_view enclosing) {
    // The class's own name, without its template arguments.
    size_t angle = enclosing.find('<');
    return angle == std::string_view::npos ? enclosing : enclosing.substr(0, angle);
  }

  RARELY_RUN bool operator_name(Text& t) {
    static const struct {
      const char code[3];
      const char* text;
    } operators[] = {
        {"nw", "new"}, {"na", "new[]"}, {"dl", "delete"}, {"da", "delete[]"}, {"ps", "+"},  {"ng", "-"},  {"ad", "&"},
        {"de", "*"},   {"co", "~"},     {"pl", "+"},      {"mi", "-"},        {"ml", "*"},  {"dv", "/"},  {"rm", "%"},
        {"an", "&"},   {"or", "|"},     {"eo", "^"},      {"aS", "="},        {"pL", "+="}, {"mI", "-="}, {"mL", "*="},
        {"dV", "/="},  {"rM", "%="},    {"aN", "&="},     {"oR", "|="},       {"eO", "^="}, {"ls", "<<"}, {"rs", ">>"},
        {"lS", "<<="}, {"rS", ">>="},   {"eq", "=="},     {"ne", "!="},       {"lt", "<"},  {"gt", ">"},  {"le", "<="},
        {"ge", ">="},  {"ss", "<=>"},   {"nt", "!"},      {"aa", "&&"},       {"oo", "||"}, {"pp", "++"}, {"mm", "--"},
        {"cm", ","},   {"pm", "->*"},   {"pt", "->"},     {"cl", "()"},       {"ix", "[]"},
    };
    for (const auto& o : operators) {
      if (eat(o.code)) {
        t.add("operator");
        if (o.text[0] >= 'a' && o.text[0] <= 'z') t.add(" ");
        t.add(o.text);
        return true;
      }
    }
    if (eat("cv")) {
      t.add("operator ");
      return type(t, 0);
    }
    return false;
  }

  // I <template-arg>+ E, as "<a, b>".
  bool template_args(Text& t, int depth) {
    ++p_;
    t.add("<");
    if (!type_list(t, depth, "E")) return false;
    if (t.last() == '>') t.add(" ");
    t.add(">");
    return true;
  }

  bool type_list(Text& t, int depth, std::string_view end) {
    bool first = true;
    while (!eat(end)) {
      if (p_ >= m_.size()) return false;
      if (!first) t.add(", ");
      first = false;
      if (peek() == 'v' && end == "E" && peek(1) == 'E' && t.last() == '(') {
        ++p_;  // a lambda of no parameters
        continue;
      }
      if (!template_arg(t, depth)) return false;
    }
    return true;
  }

  RARELY_RUN bool template_arg(Text& t, int depth) {
    if (eat("L")) {  // a literal: its type, then its value
      Text ignored;
      if (peek() == 'b') {
        ++p_;
        t.add(eat("0") ? "false" : eat("1") ? "true" : "");
        return eat("E");
      }
      if (!type(ignored, depth + 1)) return false;
      if (eat("n")) t.add("-");
      size_t start = p_;
      while (digit(peek())) ++p_;
      t.add(m_.substr(start, p_ - start));
      return eat("E");
    }
    if (eat("J")) return type_list(t, depth + 1, "E");
    return type(t, depth);
  }

  RARELY_RUN bool type(Text& t, int depth) {
    if (depth > DEMANGLE_DEPTH) return false;
    static const struct {
      char code;
      const char* text;
    } builtins[] = {{'v', "void"},        {'w', "wchar_t"},
                    {'b', "bool"},        {'c', "char"},
                    {'a', "signed char"}, {'h', "unsigned char"},
                    {'s', "short"},       {'t', "unsigned short"},
                    {'i', "int"},         {'j', "unsigned int"},
                    {'l', "long"},        {'m', "unsigned long"},
                    {'x', "long long"},   {'y', "unsigned long long"},
                    {'n', "__int128"},    {'o', "unsigned __int128"},
                    {'f', "float"},       {'d', "double"},
                    {'e', "long double"}, {'g', "__float128"},
                    {'z', "..."}};
    const char c = peek();
    for (const auto& b : builtins) {
      if (c == b.code) {
        ++p_;
        t.add(b.text);
        return true;
      }
    }
    if (eat("Ds")) return t.add("char16_t"), true;
    if (eat("Di")) return t.add("char32_t"), true;
    if (eat("Du")) return t.add("char8_t"), true;
    if (eat("Dn")) return t.add("decltype(nullptr)"), true;
    if (c == 'P' || c == 'R' || c == 'O' || c == 'K' || c == 'V') {
      ++p_;
      if (!type(t, depth + 1)) return false;
      t.add(c == 'P' ? "*" : c == 'R' ? "&" : c == 'O' ? "&&" : c == 'K' ? " const" : " volatile");
      return true;
    }
    if (c == 'N') return qualified_type(t, depth);
    if (c == 'S' && peek(1) != '_' && !digit(peek(1)) && !(peek(1) >= 'A' && peek(1) <= 'Z')) {
      if (!substitution(t)) return false;
      return peek() == 'I' ? template_args(t, depth + 1) : true;
    }
    if (digit(c)) {
      std::string_view id;
      if (!source_name(id)) return false;
      t.add(id);
      return peek() == 'I' ? template_args(t, depth + 1) : true;
    }
    return false;  // back references, template parameters, functions, arrays, expressions
  }

  // N <prefix> E as a type: every component, joined with "::".
  RARELY_RUN bool qualified_type(Text& t, int depth) {
    ++p_;
    while (peek() == 'r' || peek() == 'V' || peek() == 'K') ++p_;
    bool first = true;
    while (!eat("E")) {
      if (p_ >= m_.size()) return false;
      if (peek() == 'I') {
        if (first || !template_args(t, depth + 1)) return false;
        continue;
      }
      if (!first) t.add("::");
      if (first && peek() == 'S') {
        if (!substitution(t)) return false;
      } else {
        std::string_view id;
        if (!source_name(id)) return false;
        t.add(id);
      }
      first = false;
    }
    return !first;
  }

  std::string_view m_;
  size_t p_ = 0;
};

}  // namespace

RARELY_RUN void plain_function_name(std::string_view symbol, ShortString& plain) {
  plain = ShortString();
  if (symbol.empty()) return;
  Text own;
  if (symbol.substr(0, 2) == "_Z" && safe_to_demangle(symbol) && Demangler(symbol).function_name(own)) {
    plain.assign(own.data, own.size);
  } else {
    plain.assign(symbol.data(), symbol.size());
  }
}

}  // namespace paramlab
