#include "tests/support/literal_scan.h"

#include <cctype>
#include <string>

namespace qvtest {
namespace {

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace

std::vector<int> UnmarkedNonAsciiLiterals(std::string_view src) {
  std::vector<int> lines;
  int line = 1;
  std::size_t i = 0;
  auto advance = [&](std::size_t to) {
    for (; i < to && i < src.size(); ++i)
      if (src[i] == '\n') ++line;
  };
  while (i < src.size()) {
    char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      auto end = src.find('\n', i);
      advance(end == std::string_view::npos ? src.size() : end);
      continue;
    }
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      auto end = src.find("*/", i + 2);
      advance(end == std::string_view::npos ? src.size() : end + 2);
      continue;
    }
    if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
      // Character literal (a digit separator such as 1'000 is not one).
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != '\'' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
      advance(j + 1);
      continue;
    }
    if (c != '"') {
      advance(i + 1);
      continue;
    }
    const int startLine = line;
    bool raw = i > 0 && src[i - 1] == 'R' && !(i > 1 && IsIdentChar(src[i - 2]) &&
                                                src[i - 2] != 'u' && src[i - 2] != 'U' &&
                                                src[i - 2] != 'L' && src[i - 2] != '8');
    std::size_t bodyStart = i + 1;
    std::size_t end;  // index of the closing quote
    if (raw) {
      auto paren = src.find('(', bodyStart);
      std::string closing = ")" + std::string(src.substr(bodyStart, paren - bodyStart)) + "\"";
      auto close = src.find(closing, paren);
      end = close == std::string_view::npos ? src.size() - 1 : close + closing.size() - 1;
    } else {
      end = bodyStart;
      while (end < src.size() && src[end] != '"' && src[end] != '\n') end += src[end] == '\\' ? 2 : 1;
      if (end >= src.size()) end = src.size() - 1;
    }
    bool nonAscii = false;
    for (std::size_t k = bodyStart; k < end; ++k)
      if (static_cast<unsigned char>(src[k]) >= 0x80) nonAscii = true;
    bool marked = end + 2 < src.size() + 1 && src.substr(end + 1, 2) == "_a" &&
                  !(end + 3 < src.size() && IsIdentChar(src[end + 3]));
    if (nonAscii && !marked) lines.push_back(startLine);
    advance(end + 1);
  }
  return lines;
}

}  // namespace qvtest
