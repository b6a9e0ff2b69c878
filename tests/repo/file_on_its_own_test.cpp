// The unity build compiles up to eight .cpp files of one target as one
// unit, so a name that one file brings in at namespace scope (a using
// declaration, a namespace alias, a type alias) is seen by the files after
// it in the unit. A file that uses such a name without bringing it in
// itself, or through the headers it includes, compiles only beside the
// other file, and a build without the unity batches (a folder configured
// with -DCMAKE_UNITY_BUILD=OFF) fails on it. This check finds such uses
// from the text, at no cost of a second build.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/repo/source_scan.h"

namespace {

namespace fs = std::filesystem;
using qvtest_repo::CodeOnly;
using qvtest_repo::IsWordChar;
using qvtest_repo::Read;
using qvtest_repo::Targets;

// A name a file brings in: by a declaration at namespace scope (`outside`)
// or within a function or class.
struct Brought {
  std::string name;
  std::string from;       // the last part of a using declaration's qualifier ("rt" of "rt::Date")
  std::string nameSpace;  // the innermost named namespace around it ("" at global scope)
  bool outside = true;    // at namespace scope
  int line = 0;
  bool seenOnly = false;  // a namespace's name, or a base class's within its class: no name another file takes
};

// What a file declares and opens, from its text.
struct FileNames {
  std::vector<Brought> brought;
  std::set<std::string> opened;  // the parts of the namespaces it writes in or opens with using namespace
};

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The last part of "a::b::c" ("c"); the whole where it has none.
std::string LastPart(const std::string& qualified) {
  const std::size_t colons = qualified.rfind("::");
  return colons == std::string::npos ? qualified : qualified.substr(colons + 2);
}

void AddParts(const std::string& qualified, std::set<std::string>& into) {
  std::size_t at = 0;
  while (at <= qualified.size()) {
    const std::size_t colons = qualified.find("::", at);
    const std::string part = qualified.substr(at, colons == std::string::npos ? std::string::npos : colons - at);
    if (!part.empty()) into.insert(part);
    if (colons == std::string::npos) break;
    at = colons + 2;
  }
}

FileNames Scan(std::string_view source) {
  static const std::regex kUsingDeclaration(R"(^using\s+(?:typename\s+)?((?:\w+::)+)(\w+)$)");
  static const std::regex kAlias(R"(^(?:namespace|using)\s+(\w+)\s*=)");
  static const std::regex kType(R"((?:^|[\s>])(?:class|struct|enum|union)\s+(?:class\s+|struct\s+)?(\w+)\b)");
  static const std::regex kUsingNamespace(R"(^using\s+namespace\s+([\w:]+)$)");
  static const std::regex kFunction(R"(^(?!return\b|throw\b|co_return\b|else\b|new\b|delete\b)[\w:<>,\s&*]+\s[&*]?(\w+)\s*\()");
  static const std::regex kEnum(R"(\benum\b)");
  static const std::regex kEnumerator(R"((?:^|,)\s*(\w+))");
  static const std::regex kBase(R"((?:public|protected|private)\s+([\w:]+))");
  static const std::regex kExternC(R"(^extern\s+"\s*"$)");
  static const std::regex kNamespaceHead(R"(^(?:inline\s+)?namespace(?:\s+([\w:]+))?$)");
  const std::string code = CodeOnly(source);
  FileNames names;
  struct Open {
    bool isNamespace;
    std::string name;
  };
  std::vector<Open> open;
  std::size_t statementStart = 0;
  int line = 1;
  const auto innermost = [&] {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if (it->isNamespace && !it->name.empty()) return LastPart(it->name);
    return std::string();
  };
  const auto outside = [&] {
    for (const Open& o : open)
      if (!o.isNamespace) return false;
    return true;
  };
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '\n') ++line;
    if (c != ';' && c != '{' && c != '}') continue;
    const std::string head = Trimmed(code.substr(statementStart, i - statementStart));
    statementStart = i + 1;
    std::smatch m;
    if (c == '{') {
      if (std::regex_match(head, m, kNamespaceHead) || std::regex_match(head, kExternC)) {
        const std::string name = m.size() > 1 ? m[1].str() : std::string();
        // A namespace is itself a name of the namespace around it.
        std::string around = innermost();
        std::set<std::string> parts;
        AddParts(name, parts);
        for (std::size_t at = 0; at < name.size();) {
          const std::size_t colons = name.find("::", at);
          const std::string part = name.substr(at, colons == std::string::npos ? std::string::npos : colons - at);
          names.brought.push_back({part, "", around, outside(), line, true});
          around = part;
          at = colons == std::string::npos ? name.size() : colons + 2;
        }
        open.push_back({true, name});
        names.opened.insert(parts.begin(), parts.end());
      } else {
        if (std::regex_search(head, m, kFunction)) names.brought.push_back({m[1], "", innermost(), outside(), line, true});
        if (std::regex_search(head, m, kType)) {
          names.brought.push_back({m[1], "", innermost(), outside(), line});
          if (std::regex_search(head, kEnum)) {
            const std::size_t close = code.find('}', i);
            const std::string body = code.substr(i + 1, close == std::string::npos ? 0 : close - i - 1);
            for (std::sregex_iterator it(body.begin(), body.end(), kEnumerator), end; it != end; ++it)
              names.brought.push_back({(*it)[1], "", innermost(), outside(), line});
          }
          // The names of its base classes stand within its members.
          for (std::sregex_iterator it(head.begin(), head.end(), kBase), end; it != end; ++it)
            names.brought.push_back({LastPart((*it)[1]), "", "", true, line, true});
        }
        open.push_back({false, {}});
      }
      continue;
    }
    if (c == '}') {
      if (!open.empty()) open.pop_back();
      continue;
    }
    if (std::regex_match(head, m, kUsingDeclaration)) {
      names.brought.push_back({m[2], LastPart(m[1].str().substr(0, m[1].length() - 2)), innermost(), outside(), line});
    } else if (std::regex_search(head, m, kAlias)) {
      names.brought.push_back({m[1], "", innermost(), outside(), line});
    } else if (std::regex_match(head, m, kUsingNamespace)) {
      AddParts(m[1], names.opened);
    } else if (std::regex_search(head, m, kType)) {
      names.brought.push_back({m[1], "", innermost(), outside(), line});  // a declaration ahead
    } else if (std::regex_search(head, m, kFunction)) {
      names.brought.push_back({m[1], "", innermost(), outside(), line, true});
    }
  }
  return names;
}

// The project headers a source at `path` includes, and theirs, once each:
// named from the root of the tree or from the including file's folder.
void IncludedHeaders(const fs::path& root, const fs::path& path, const std::string& text, std::set<fs::path>& into) {
  static const std::regex kInclude(R"re(#include\s+"([^"]+)")re");
  for (std::sregex_iterator it(text.begin(), text.end(), kInclude), end; it != end; ++it) {
    fs::path header = path.parent_path() / (*it)[1].str();
    if (!fs::exists(header)) header = root / (*it)[1].str();
    if (!fs::exists(header) || !into.insert(header).second) continue;
    IncludedHeaders(root, header, Read(header), into);
  }
}

// What the headers bring in at namespace scope, each scanned once.
class HeaderNames {
 public:
  const std::vector<Brought>& Of(const fs::path& header) {
    auto [at, added] = scanned_.try_emplace(header);
    if (added) {
      for (Brought& b : Scan(Read(header)).brought)
        if (b.outside) at->second.push_back(std::move(b));
    }
    return at->second;
  }

 private:
  std::map<fs::path, std::vector<Brought>> scanned_;
};

// The lines of `code` where `name` is used unqualified (not after "::",
// "." or "->"); a namespace alias only where "::" follows.
std::vector<int> UnqualifiedUses(const std::string& code, const std::string& name, bool alias) {
  std::vector<int> lines;
  int line = 1;
  std::size_t counted = 0;
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at > 0 && IsWordChar(code[at - 1])) || (end < code.size() && IsWordChar(code[end]))) continue;
    std::size_t before = at;
    while (before > 0 && (code[before - 1] == ' ' || code[before - 1] == '\t')) --before;
    if (before > 0 && (code[before - 1] == '.' || code[before - 1] == ':')) continue;
    if (before > 1 && code[before - 1] == '>' && code[before - 2] == '-') continue;
    std::size_t after = end;
    while (after < code.size() && (code[after] == ' ' || code[after] == '\t')) ++after;
    if (alias && code.compare(after, 2, "::") != 0) continue;
    for (; counted < at; ++counted)
      if (code[counted] == '\n') ++line;
    lines.push_back(line);
  }
  return lines;
}

// The uses in one file of a target of names only another file of the
// target brings in, each as "file:line uses NAME, which FILE:LINE brings in".
std::vector<std::string> LeakedUses(const fs::path& root, const std::vector<fs::path>& sources,
                                    HeaderNames& headerNames) {
  struct Source {
    std::string file;
    std::string code;
    FileNames own;
    std::vector<Brought> fromHeaders;  // declared at namespace scope in the headers it includes
  };
  std::vector<Source> scanned;
  for (const fs::path& path : sources) {
    const std::string text = Read(path);
    Source source{fs::relative(path, root).string(), CodeOnly(text), Scan(text), {}};
    std::set<fs::path> headers;
    IncludedHeaders(root, path, text, headers);
    for (const fs::path& header : headers) {
      const std::vector<Brought>& names = headerNames.Of(header);
      source.fromHeaders.insert(source.fromHeaders.end(), names.begin(), names.end());
    }
    scanned.push_back(std::move(source));
  }
  std::vector<std::string> found;
  for (const Source& user : scanned) {
    // Where the user itself or a header it includes brings the name in.
    const auto seen = [&](const Brought& leaked) {
      for (const Brought& b : user.own.brought)
        if (b.name == leaked.name) return true;
      for (const Brought& b : user.fromHeaders)
        if (b.name == leaked.name && (b.nameSpace.empty() || user.own.opened.contains(b.nameSpace))) return true;
      return !leaked.from.empty() && user.own.opened.contains(leaked.from);
    };
    // Each name once, with the first other file that brings it in.
    std::map<std::string, std::pair<const Source*, const Brought*>> candidates;
    for (const Source& other : scanned) {
      if (&other == &user) continue;
      for (const Brought& leaked : other.own.brought)
        if (leaked.outside && !leaked.seenOnly) candidates.try_emplace(leaked.name, &other, &leaked);
    }
    for (const auto& [name, where] : candidates) {
      const auto& [other, leaked] = where;
      if (seen(*leaked)) continue;
      for (int line : UnqualifiedUses(user.code, name, leaked->from.empty()))
        found.push_back(user.file + ":" + std::to_string(line) + " uses " + name + ", which " + other->file + ":" +
                        std::to_string(leaked->line) + " brings in");
    }
  }
  return found;
}

// A target of two files in a folder of its own.
class TwoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_file_on_its_own_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "lib");
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
  }
  std::vector<std::string> Leaks() {
    HeaderNames headers;
    return LeakedUses(root_, {root_ / "a.cpp", root_ / "b.cpp"}, headers);
  }
  fs::path root_;
};

TEST_F(TwoFiles, AUseOfAnotherFilesUsingDeclarationIsFound) {
  Write("lib/date.h", "namespace lib::rt {\nclass Date {};\n}\n");
  Write("a.cpp", "#include \"lib/date.h\"\nnamespace t {\nnamespace rt = lib::rt;\nusing rt::Date;\n}\n");
  Write("b.cpp", "#include \"lib/date.h\"\nnamespace t {\nnamespace rt = lib::rt;\nvoid F() {\n  auto d = Date();\n}\n}\n");
  EXPECT_EQ(Leaks(), std::vector<std::string>{"b.cpp:5 uses Date, which a.cpp:4 brings in"});
}

TEST_F(TwoFiles, AUseOfAnotherFilesNamespaceAliasIsFound) {
  Write("a.cpp", "namespace t {\nnamespace fs = std::filesystem;\n}\n");
  Write("b.cpp", "namespace t {\nvoid F() { fs::path p; p.fs(); }\n}\n");
  EXPECT_EQ(Leaks(), std::vector<std::string>{"b.cpp:2 uses fs, which a.cpp:2 brings in"});
}

TEST_F(TwoFiles, ANameTheFileOrItsHeadersBringInIsNoLeak) {
  const struct {
    const char* what;
    const char* header;
    const char* b;
  } kCases[] = {
      {"its own using declaration", "", "namespace t {\nusing lib::rt::Date;\nDate d;\n}\n"},
      {"a header's, at namespace scope", "namespace t {\nusing lib::rt::Date;\n}\n", "namespace t {\nDate d;\n}\n"},
      {"declared in the namespace it writes in", "namespace lib::rt {\nclass Date;\n}\n",
       "namespace lib::rt {\nDate d;\n}\n"},
      {"the namespace opened", "", "using namespace lib::rt;\nDate d;\n"},
      {"qualified only", "", "namespace t {\nlib::rt::Date d;\nint n = d.Date;\n}\n"},
      {"in a comment or a text", "", "// Date\nconst char* s = \"Date\";\n"},
  };
  for (const auto& c : kCases) {
    Write("lib/h.h", c.header);
    Write("a.cpp", "namespace t {\nusing lib::rt::Date;\n}\n");
    Write("b.cpp", std::string("#include \"lib/h.h\"\n") + c.b);
    EXPECT_EQ(Leaks(), std::vector<std::string>{}) << c.what;
  }
}

TEST(FileOnItsOwn, NoFileUsesANameOnlyAnotherFileOfItsTargetBringsIn) {
  const fs::path root = QV_SOURCE_DIR;
  int files = 0;
  HeaderNames headers;
  for (const auto& [target, sources] : Targets(root)) {
    files += static_cast<int>(sources.size());
    for (const std::string& leak : LeakedUses(root, sources, headers))
      ADD_FAILURE() << leak << " (the target " << target
                    << " compiles it only in one unit with that file; bring the name in where it is used)";
  }
  EXPECT_GT(files, 200);
}

}  // namespace
