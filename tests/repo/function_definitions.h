#pragma once
// The free functions a C++ source file defines at namespace scope, found by
// a light scan of its text (comments, literals and preprocessor lines left
// out, braces followed), as the check of one name per target needs them.

#include <string>
#include <string_view>
#include <vector>

namespace qvtest_repo {

struct FunctionDefinition {
  std::string name;       // the function's own name, unqualified
  std::string nameSpace;  // the named namespaces around it, "a::b"; anonymous ones left out
  bool fileLocal = false;  // in an anonymous namespace or declared static
  int line = 0;            // 1-based line of the name
};

// The definitions (with a body) of functions at namespace scope, in the order
// of the text. Member functions defined outside their class (a qualified
// name), operators and macro calls at namespace scope (TEST_F(...) { ... }:
// no return type) are not listed.
std::vector<FunctionDefinition> FunctionDefinitions(std::string_view source);

}  // namespace qvtest_repo
