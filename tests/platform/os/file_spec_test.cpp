/*
 * Tests os::FileSpec, which splits a name into drive, folder, base name and extension, and its
 * access to these parts by property name.
 */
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
  // For every case, the four parts joined give back FullPath. Only the last dot starts the
  // extension: "App.tar.gz" gives ".gz", while the dot in "Alt.Daten" stays in the folder part.
  for (const Case& c : cases) {
    const os::FileSpec fileSpec(c.name);
    EXPECT_EQ(fileSpec.Drive(), c.drive) << c.name;
    EXPECT_EQ(fileSpec.Path(), c.path) << c.name;
    EXPECT_EQ(fileSpec.FileName(), c.fileName) << c.name;
    EXPECT_EQ(fileSpec.Extension(), c.extension) << c.name;
    EXPECT_EQ(fileSpec.FullPath(), c.name);
  }
}

TEST(FileSpecTest, AnswersByName) {
  auto fileSpec = std::make_shared<os::FileSpec>("C:\\Daten\\App.INI");
  EXPECT_TRUE(fileSpec->IsInstanceOf("FILESPEC"));
  // Parts can also be read and written by name. Setting "FullPath" splits the new name again,
  // giving drive "D:" and base name "x".
  EXPECT_EQ(fileSpec->get("Path")->AsString(), "\\Daten\\");
  ASSERT_TRUE(fileSpec->set("FullPath", "D:\\x.dbf"));
  EXPECT_EQ(fileSpec->Drive(), "D:");
  EXPECT_EQ(fileSpec->FileName(), "x");
}

}  // namespace
