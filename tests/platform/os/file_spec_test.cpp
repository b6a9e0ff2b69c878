#include "platform/os/file_spec.h"

#include <gtest/gtest.h>

namespace os = platform::os;

namespace {

TEST(FileSpecTest, SplitsDriveFolderNameAndExtension) {
  struct Case {
    const char* name;
    const char* drive;
    const char* path;
    const char* fileName;
    const char* extension;
  } cases[] = {
      {"C:\\Daten\\App.INI", "C:", "\\Daten\\", "App", ".INI"},
      {"C:\\Alt.Daten\\App", "C:", "\\Alt.Daten\\", "App", ""},
      {"App.ini", "", "", "App", ".ini"},
      {"sub\\App.tar.gz", "", "sub\\", "App.tar", ".gz"},
      {"z:App", "z:", "", "App", ""},
      {"Z:\\\\App.INI", "Z:", "\\\\", "App", ".INI"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    const os::FileSpec spec(c.name);
    EXPECT_EQ(spec.Drive(), c.drive) << c.name;
    EXPECT_EQ(spec.Path(), c.path) << c.name;
    EXPECT_EQ(spec.FileName(), c.fileName) << c.name;
    EXPECT_EQ(spec.Extension(), c.extension) << c.name;
    EXPECT_EQ(spec.FullPath(), c.name);
  }
}

TEST(FileSpecTest, AnswersByName) {
  auto spec = std::make_shared<os::FileSpec>("C:\\Daten\\App.INI");
  EXPECT_TRUE(spec->IsInstanceOf("FILESPEC"));
  EXPECT_EQ(spec->get("Path")->AsString(), "\\Daten\\");
  ASSERT_TRUE(spec->set("FullPath", "D:\\x.dbf"));
  EXPECT_EQ(spec->Drive(), "D:");
  EXPECT_EQ(spec->FileName(), "x");
}

}  // namespace
