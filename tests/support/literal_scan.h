#pragma once
// Finds string literals that hold non-ASCII bytes without the _a suffix: in
// this system such a literal would carry UTF-8 bytes into Windows-1252 text.

#include <string_view>
#include <vector>

namespace qvtest {

// Line numbers (1-based) of the offending literals in one source text.
std::vector<int> UnmarkedNonAsciiLiterals(std::string_view source);

}  // namespace qvtest
