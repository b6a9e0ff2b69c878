#include "tests/repo/function_definitions.h"

#include <cctype>
#include <regex>
#include <string>

#include "tests/repo/source_scan.h"

namespace qvtest_repo {
namespace {

enum class Scope { kAnonymousNamespace, kNamedNamespace, kOther };

struct Open {
  Scope scope;
  std::string name;  // a named namespace's name
};

// The head before '{' with a leading template parameter list removed.
std::string WithoutTemplatePrefix(std::string head) {
  static const std::regex templ(R"(^\s*template\s*<)");
  std::smatch m;
  while (std::regex_search(head, m, templ)) {
    std::size_t k = static_cast<std::size_t>(m.length(0));
    int depth = 1;
    for (; k < head.size() && depth > 0; ++k) {
      if (head[k] == '<') ++depth;
      if (head[k] == '>') --depth;
    }
    head.erase(0, k);
  }
  return head;
}

// The name a function head defines ("static int Foo(int a) const"): empty
// where the head defines no function of its own name at namespace scope.
std::string DefinedName(const std::string& head, bool& isStatic) {
  if (head.find("operator") != std::string::npos) return {};
  const std::string text = WithoutTemplatePrefix(head);
  // The parameter list: the first '(' outside angle brackets; an '=' before
  // it makes the head a variable's (a lambda, an initializer).
  int angles = 0;
  std::size_t open = std::string::npos;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '<') ++angles;
    if (c == '>' && angles > 0) --angles;
    if (angles > 0) continue;
    if (c == '=' || c == '[') {
      // "[[attribute]]" is allowed; a lambda's '[' after '=' never reaches here.
      if (c == '[' && k + 1 < text.size() && text[k + 1] == '[') {
        const std::size_t close = text.find("]]", k);
        if (close == std::string::npos) return {};
        k = close + 1;
        continue;
      }
      return {};
    }
    if (c == '(') {
      open = k;
      break;
    }
  }
  if (open == std::string::npos) return {};
  std::size_t end = open;
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::size_t start = end;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  if (start == end || std::isdigit(static_cast<unsigned char>(text[start])) != 0) return {};
  const std::string name = text.substr(start, end - start);
  std::string before = text.substr(0, start);
  // A qualified name belongs to a class or namespace defined elsewhere.
  std::size_t last = before.find_last_not_of(" \t\n");
  if (last != std::string::npos && last >= 1 && before[last] == ':' && before[last - 1] == ':') return {};
  if (last != std::string::npos && before[last] == '~') return {};
  // The specifiers say nothing of a return type; without one the head is a
  // macro's call (TEST_F(...)) or a constructor.
  static const std::regex specifiers(R"(\b(static|inline|constexpr|consteval|extern|friend)\b|\[\[[^\]]*\]\])");
  isStatic = std::regex_search(before, std::regex(R"(\bstatic\b)"));
  before = std::regex_replace(before, specifiers, " ");
  if (before.find_first_not_of(" \t\n") == std::string::npos) return {};
  return name;
}

}  // namespace

std::vector<FunctionDefinition> FunctionDefinitions(std::string_view source) {
  const std::string code = CodeOnly(source);
  std::vector<FunctionDefinition> found;
  std::vector<Open> scopes;
  std::string head;
  int parens = 0;
  int line = 1;         // the line of the text's current character
  int headLine = 1;     // the line the head begins on
  static const std::regex anonymous(R"((^|[^\w])namespace\s*$)");
  static const std::regex named(R"((^|[^\w])namespace\s+([A-Za-z_][\w:]*)\s*$)");
  static const std::regex externC(R"((^|[^\w])extern\s*"\s*"\s*$)");
  auto atNamespaceScope = [&] {
    for (const Open& open : scopes)
      if (open.scope == Scope::kOther) return false;
    return true;
  };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (i > 0 && code[i - 1] == '\n') ++line;
    if (c == '(') ++parens;
    if (c == ')' && parens > 0) --parens;
    if (c == '{') {
      std::smatch m;
      if (parens > 0 || !atNamespaceScope()) {
        scopes.push_back({Scope::kOther, {}});
      } else if (std::regex_search(head, m, named)) {
        scopes.push_back({Scope::kNamedNamespace, m[2].str()});
      } else if (std::regex_search(head, anonymous) || std::regex_search(head, externC)) {
        scopes.push_back({std::regex_search(head, anonymous) ? Scope::kAnonymousNamespace : Scope::kNamedNamespace, {}});
      } else {
        bool isStatic = false;
        const std::string name = DefinedName(head, isStatic);
        if (!name.empty()) {
          FunctionDefinition definition;
          definition.name = name;
          for (const Open& open : scopes) {
            if (open.scope == Scope::kAnonymousNamespace) definition.fileLocal = true;
            if (open.scope == Scope::kNamedNamespace && !open.name.empty())
              definition.nameSpace += (definition.nameSpace.empty() ? "" : "::") + open.name;
          }
          definition.fileLocal = definition.fileLocal || isStatic;
          definition.line = headLine;
          found.push_back(definition);
        }
        scopes.push_back({Scope::kOther, {}});
      }
      head.clear();
      continue;
    }
    if (c == '}') {
      if (!scopes.empty()) scopes.pop_back();
      head.clear();
      continue;
    }
    if (c == ';' && parens == 0) {
      head.clear();
      continue;
    }
    if (head.empty()) {
      if (std::isspace(static_cast<unsigned char>(c))) continue;
      headLine = line;
    }
    head += c;
  }
  return found;
}

}  // namespace qvtest_repo
