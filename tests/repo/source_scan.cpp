#include "tests/repo/source_scan.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace qvtest_repo {

namespace fs = std::filesystem;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

std::string CodeOnly(std::string_view src) {
  std::string out(src);
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  bool lineStart = true;
  std::size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      // A directive runs to the end of its line, continued by a backslash.
      std::size_t end = i;
      while (end < src.size() && src[end] != '\n') end += (src[end] == '\\' && end + 1 < src.size()) ? 2 : 1;
      blank(i, end);
      i = end;
      continue;
    }
    if (c != ' ' && c != '\t') lineStart = false;
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      const std::size_t end = src.find('\n', i);
      const std::size_t stop = end == std::string_view::npos ? src.size() : end;
      blank(i, stop);
      i = stop;
      continue;
    }
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      const std::size_t end = src.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? src.size() : end + 2;
      blank(i, stop);
      i = stop;
      continue;
    }
    if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
      // A character literal (a digit separator such as 1'000 is not one).
      std::size_t j = i + 1;
      while (j < src.size() && src[j] != '\'' && src[j] != '\n') j += src[j] == '\\' ? 2 : 1;
      blank(i + 1, j);
      i = j + 1;
      continue;
    }
    if (c != '"') {
      ++i;
      continue;
    }
    const bool raw = i > 0 && src[i - 1] == 'R' && !(i > 1 && IsWordChar(src[i - 2]) && src[i - 2] != 'u' &&
                                                     src[i - 2] != 'U' && src[i - 2] != 'L' && src[i - 2] != '8');
    std::size_t end;  // the closing quote
    if (raw) {
      const std::size_t paren = src.find('(', i + 1);
      if (paren == std::string_view::npos) break;
      const std::string closing = ")" + std::string(src.substr(i + 1, paren - i - 1)) + "\"";
      const std::size_t close = src.find(closing, paren);
      end = close == std::string_view::npos ? src.size() : close + closing.size() - 1;
    } else {
      end = i + 1;
      while (end < src.size() && src[end] != '"' && src[end] != '\n') end += src[end] == '\\' ? 2 : 1;
    }
    blank(i + 1, end);
    i = end + 1;
  }
  return out;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::vector<fs::path>> Targets(const fs::path& root) {
  std::map<std::string, std::vector<fs::path>> targets;
  for (const char* top : {"platform", "library", "program"}) {
    for (const auto& layer : fs::directory_iterator(root / top)) {
      if (!layer.is_directory()) continue;
      const std::string target = std::string(top) + "/" + layer.path().filename().string();
      for (const auto& entry : fs::recursive_directory_iterator(layer.path()))
        if (entry.is_regular_file() && entry.path().extension() == ".cpp" &&
            entry.path().parent_path().filename() != "main")
          targets[target].push_back(entry.path());
    }
  }
  for (const auto& folder : fs::recursive_directory_iterator(root / "tests")) {
    if (!folder.is_directory()) continue;
    std::vector<fs::path> sources;
    bool tests = folder.path().filename() == "support" && folder.path().parent_path() == root / "tests";
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
      sources.push_back(entry.path());
      tests = tests || entry.path().filename().string().ends_with("_test.cpp");
    }
    if (tests) targets[fs::relative(folder.path(), root).string()] = sources;
  }
  return targets;
}

}  // namespace qvtest_repo
