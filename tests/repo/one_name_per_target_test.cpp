// The unity build compiles up to eight .cpp files of one target as one
// unit. Two files of a target that each define a helper of one name, even in
// an anonymous namespace or as static, then define it twice in that unit:
// with one signature the build fails, with two the helpers become overloads
// of each other and a call may silently reach the other file's. So no two
// files of one target define a file-local function of the same name, nor a
// file-local function named like another file's function of the same
// namespace.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/repo/function_definitions.h"
#include "tests/repo/source_scan.h"

namespace {

namespace fs = std::filesystem;
using qvtest_repo::FunctionDefinition;
using qvtest_repo::FunctionDefinitions;
using qvtest_repo::Read;
using qvtest_repo::Targets;

// "name@namespace L" (L: file-local) with the line, for comparisons.
std::vector<std::string> Listed(std::string_view source) {
  std::vector<std::string> out;
  for (const FunctionDefinition& d : FunctionDefinitions(source))
    out.push_back(d.name + "@" + d.nameSpace + (d.fileLocal ? " L" : "") + ":" + std::to_string(d.line));
  return out;
}

struct DefinitionCase {
  const char* what;
  const char* source;
  std::vector<std::string> found;
};

const DefinitionCase kDefinitionCases[] = {
    {"anonymous namespace", "namespace a {\nnamespace {\nint Two(int n) { return n; }\n}\n}",
     {"Two@a L:3"}},
    {"static at namespace scope", "namespace a::b {\nstatic std::string Str(long n) {\n return {}; }\n}",
     {"Str@a::b L:2"}},
    {"external", "namespace a {\nvoid Run(const std::vector<int>& v) const noexcept { if (x) { y(); } }\n}",
     {"Run@a:2"}},
    {"template and attribute",
     "namespace {\ntemplate <typename T, int N = 2>\n[[nodiscard]] inline std::function<void(int)> Make(T t) {}\n}",
     {"Make@ L:2"}},
    {"members, lambdas, macros and operators are not free functions",
     "namespace a {\nvoid X::Y(int) {}\nX::~X() {}\nconst auto f = [](int) { return 1; };\n"
     "TEST_F(Suite, Name) { Foo(); }\nbool operator<(A, B) { return true; }\n"
     "struct S { void In() {} static int Twice(int) { return 0; } };\n}",
     {}},
    {"comments, literals and directives",
     "// void Gone() {}\n/* int Nor() {} */\nconst char* s = \"void No() {\";\n"
     "#define M(x) void x() {}\nconst char* r = R\"(int Raw() {)\";\nchar c = '{';\nint Yes() { return 1; }",
     {"Yes@:7"}},
    {"a body's braces end at its own close", "namespace {\nint A() { if (x) { } return 0; }\nint B() { return 1; }\n}",
     {"A@ L:2", "B@ L:3"}},
    {"extern C is no scope of its own", "extern \"C\" {\nstatic int C1(void) { return 0; }\n}", {"C1@ L:2"}},
    {"an initializer with a call is a variable", "namespace {\nconst Table kT{Row(1), Row(2)};\nFoo kF = Foo(1);\n}",
     {}},
};

TEST(OneNamePerTarget, TheScanFindsTheFreeFunctionsASourceDefines) {
  for (const DefinitionCase& c : kDefinitionCases) EXPECT_EQ(Listed(c.source), c.found) << c.what;
}

TEST(OneNamePerTarget, NoTwoFilesOfATargetDefineOneNameWhereOneIsFileLocal) {
  const fs::path root = QV_SOURCE_DIR;
  int files = 0;
  for (const auto& [target, sources] : Targets(root)) {
    struct Where {
      std::string file;
      int line;
      bool fileLocal;
    };
    std::map<std::string, std::vector<Where>> byName;  // "namespace::name" -> definitions
    for (const fs::path& source : sources) {
      ++files;
      std::map<std::string, bool> seen;  // overloads in one file count once
      for (const FunctionDefinition& d : FunctionDefinitions(Read(source))) {
        const std::string key = (d.nameSpace.empty() ? "" : d.nameSpace + "::") + d.name;
        if (seen.contains(key)) continue;
        seen[key] = true;
        byName[key].push_back({fs::relative(source, root).string(), d.line, d.fileLocal});
      }
    }
    for (const auto& [name, places] : byName) {
      if (places.size() < 2) continue;
      bool local = false;
      std::string where;
      for (const Where& w : places) {
        local = local || w.fileLocal;
        where += "\n  " + w.file + ":" + std::to_string(w.line) + (w.fileLocal ? " (file-local)" : "");
      }
      if (local)
        ADD_FAILURE() << "The target " << target << " defines " << name << " in " << places.size()
                      << " files; its unity build makes them one unit, where they collide or overload each "
                         "other. Keep one helper for the same logic, or give each its own name:"
                      << where;
    }
  }
  EXPECT_GT(files, 200);
}

}  // namespace
