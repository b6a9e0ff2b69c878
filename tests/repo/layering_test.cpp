// Dependencies point one way: platform <- library <- program, and inside
// each in a fixed order. A source file includes headers of its own layer
// and of the layers below it, never of one above.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers, lowest first.
const std::vector<std::string> kLayers = {
    "platform/runtime", "platform/os",     "platform/dbf", "platform/data",  "platform/gui",
    "library/util",     "library/dialogs", "library/data", "library/shell",  "program/calc",
    "program/output",   "program/app",
};

int Rank(const std::string& layer) {
  for (std::size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == layer) return static_cast<int>(i);
  return -1;
}

// The includes of a source text that point to a layer above `layer`, as
// "line: header".
std::vector<std::string> UpwardIncludes(const std::string& layer, const std::string& source) {
  static const std::regex include(R"re(^\s*#\s*include\s*"(([a-z_]+/[a-z_]+)/[^"]+)")re");
  std::vector<std::string> found;
  std::istringstream lines(source);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch m;
    if (std::regex_search(line, m, include) && Rank(m[2]) > Rank(layer))
      found.push_back(std::to_string(number) + ": " + m[1].str());
  }
  return found;
}

}  // namespace

TEST(Layering, AnIncludeFromALowerLayerIsFound) {
  EXPECT_EQ(UpwardIncludes("platform/dbf", "#include \"platform/os/file.h\"\n"), std::vector<std::string>{});
  EXPECT_EQ(UpwardIncludes("platform/gui", "// x\n#include \"library/util/ini_file.h\"\n"),
            std::vector<std::string>{"2: library/util/ini_file.h"});
  EXPECT_EQ(UpwardIncludes("library/util", "#include \"library/shell/dw_buff.h\"\n"),
            std::vector<std::string>{"1: library/shell/dw_buff.h"});
  EXPECT_EQ(UpwardIncludes("program/calc", "#include \"program/app/app_object.h\"\n"),
            std::vector<std::string>{"1: program/app/app_object.h"});
  // Headers outside the layers (Qt, the standard library, tests) do not count.
  EXPECT_EQ(UpwardIncludes("platform/runtime", "#include <QWidget>\n#include \"tests/support/env.h\"\n"),
            std::vector<std::string>{});
}

TEST(Layering, NoSourceIncludesALayerAboveItsOwn) {
  const fs::path root = QV_SOURCE_DIR;
  int files = 0;
  for (const std::string& layer : kLayers) {
    ASSERT_TRUE(fs::is_directory(root / layer)) << layer;
    for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++files;
      for (const std::string& found : UpwardIncludes(layer, source))
        ADD_FAILURE() << fs::relative(entry.path(), root).string() << ":" << found;
    }
  }
  EXPECT_GT(files, 100);
}
