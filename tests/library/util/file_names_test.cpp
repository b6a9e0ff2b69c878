/*
 * Table-driven checks of the path splitters, CheckPath, FileSizeString and ValidFName. The name
 * ends at the last slash of either kind, but the folder only reaches the last backslash. The
 * extension is what follows the last dot in the name. FileSizeString right-aligns the size in
 * seven places.
 */
#include "library/util/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/text.h"

namespace tl = tessaral;
namespace rt = platform::runtime;

namespace {

// One row gives a path and the result each splitter should give for it.
struct SplitCase {
  const char* path;
  const char* folder;  // QVPath
  const char* name;    // QVFName
  const char* base;    // QVHFName
  const char* ext;     // QVHFExt
};

TEST(PathSplitters, OneTableOfPaths) {
  const SplitCase cases[] = {
      {"C:\\DATA\\FALL.DBF", "C:\\DATA\\", "FALL.DBF", "FALL", "DBF"},
      {"FALL.DBF", "", "FALL.DBF", "FALL", "DBF"},
      {"C:\\DATA\\README", "C:\\DATA\\", "README", "README", ""},
      {"C:\\ARCHIV\\ARCHIV.2005.DBF", "C:\\ARCHIV\\", "ARCHIV.2005.DBF", "ARCHIV.2005", "DBF"},
      // Forward slashes separate the name, but no folder is found by them.
      {"C:/DATA/2005/fall.dbf", "", "fall.dbf", "fall", "dbf"},
      {"C:\\DATA/sub\\x.y/FALL.dbf", "C:\\DATA/sub\\", "FALL.dbf", "FALL", "dbf"},
      // Whatever stands before the drive letter is dropped.
      {"xyzC:\\DATA\\FALL.DBF", "C:\\DATA\\", "FALL.DBF", "FALL", "DBF"},
      // A ":" in the first position drops nothing.
      {":\\X.TXT", ":\\", "X.TXT", "X", "TXT"},
      {"C:\\DATA\\", "C:\\DATA\\", "", "", ""},
      {"C:\\DATA.OLD\\FALL", "C:\\DATA.OLD\\", "FALL", "FALL", ""},
      {"", "", "", "", ""},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(tl::QVPath(c.path), c.folder);
    EXPECT_EQ(tl::QVFName(c.path), c.name);
    EXPECT_EQ(tl::QVHFName(c.path), c.base);
    EXPECT_EQ(tl::QVHFExt(c.path), c.ext);
  }
}

TEST(CheckPath, TrimsAndClosesWithOneBackslash) {
  EXPECT_EQ(tl::CheckPath("  C:\\DATA  "), "C:\\DATA\\");
  EXPECT_EQ(tl::CheckPath(" C:\\DATA\\ "), "C:\\DATA\\");
  // An empty path still gets its closing backslash.
  EXPECT_EQ(tl::CheckPath(""), "\\");
  EXPECT_EQ(tl::CheckPath("c:\\daten"), "c:\\daten\\");  // no change of case
}

// Sizes are cut to whole units: 2047 / 1024 gives 1KB, and 10485759 gives 10239KB, which fills all
// seven places. The units switch to MB at 10485760, which is 10 × 1048576.
TEST(FileSizeString, FieldsUnitsAndTrim) {
  struct Case {
    rt::Value size;
    bool trim;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "      0"},
      {1023, false, "   1023"},
      {1024, false, "    1KB"},
      {2047, false, "    1KB"},
      {10485759, false, "10239KB"},
      {10485760, false, "   10MB"},
      {2048, true, "2KB"},
      {500.0, true, "500"},
      // Too wide for five places: the run time's asterisks.
      {1048576.0 * 100000, false, "*****MB"},
      {rt::Value("12 KB"), true, "12 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tl::FileSizeString(c.size, c.trim), c.text);
  }
}

// Only ASCII letters, digits, "_" and "-" are accepted, in 1 to 99 characters, so the
// 100-character name and the umlaut both fail.
TEST(ValidFName, LettersDigitsUnderscoreHyphenOnly) {
  EXPECT_TRUE(tl::ValidFName("Fall_2005-a"));
  EXPECT_TRUE(tl::ValidFName(std::string(99, 'a')));
  EXPECT_FALSE(tl::ValidFName(std::string(100, 'a')));
  EXPECT_FALSE(tl::ValidFName(""));
  EXPECT_FALSE(tl::ValidFName("FALL.DBF"));
  EXPECT_FALSE(tl::ValidFName("Fall 1"));
  EXPECT_FALSE(tl::ValidFName("Müller"_a));
}

}  // namespace
