/*
 * Checks the folder functions of the operating-system layer against a fresh temporary directory:
 * wildcard matching, listing, and creating and removing folders. Each test builds the entries
 * natively and then calls the functions with Windows-style paths built on `root`. It checks both
 * what lands on disk and the error codes returned.
 */
#include "platform/os/folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

// The table fixes the edges of the matcher: '?' takes exactly one character, so "ab" fails "a?b".
// A pattern's extension must end the name, so "fall.dbf.bak" fails "*.dbf". An empty name still
// matches "*".
TEST(MatchesPattern, WindowsWildcardsWithoutRegardToCase) {
  const struct {
    std::string name, pattern;
    bool matches;
  } cases[] = {
      {"FALL.DBF", "*.dbf", true},
      {"fall.dbf", "F?LL.*", true},
      {"README", "*.*", true},        // also a name without a dot
      {"README", "readme.*", true},   // "NAME.*" takes NAME without extension
      {"fall.dbf", "*.ntx", false},
      {"fall.dbf.bak", "*.dbf", false},
      {"ab", "a?b", false},
      {"abc", "a*c*", true},
      {"Ärger.txt"_a, "ä*.TXT"_a, true},
      {"", "*", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
  }
}

class FolderTest : public ::testing::Test {
 protected:
  // `root` is set per test, so it always spells the test's own fresh directory.
  void SetUp() override { root = Win(dir.path()); }
  qvtest::TempDir dir;
  std::string root;
};

TEST_F(FolderTest, ListsMatchingEntriesSortedWithoutRegardToCase) {
  ostest::WriteNative(dir.path() + "/b.DBF", "12345");
  ostest::WriteNative(dir.path() + "/A.dbf", "1");
  ostest::WriteNative(dir.path() + "/c.ntx", "");
  ostest::WriteNative(dir.path() + "/.versteckt.dbf", "");
  ostest::WriteNative(dir.path() + "/\xCE\xA9.dbf", "");  // Windows-1252 has no omega
  std::filesystem::create_directory(dir.path() + "/Sub.dbf");
  // The entries include ones that must stay out of the listing: c.ntx does not match, and the link
  // tot.dbf points at nothing. The expected list also leaves out the name Windows-1252 cannot
  // spell. The folder Sub.dbf matches and stays in.
  std::filesystem::create_symlink(dir.path() + "/fehlt", dir.path() + "/tot.dbf");

  // 2024-03-05 12:00:00 UTC: the entry reports it in local time.
  const time_t stamp = 1709640000;
  const timespec times[2] = {{stamp, 0}, {stamp, 0}};
  // Flags 0 make utimensat follow the path and set both access and modification time to `stamp`.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/b.DBF").c_str(), times, 0), 0);
  std::tm local{};
  // The expected fields come from localtime_r, so the check holds in any time zone.
  localtime_r(&stamp, &local);

  auto listed = os::ListFolder(root, "*.DBF");
  ASSERT_TRUE(listed) << listed.status().message();
  std::vector<std::string> names;
  for (const auto& entry : *listed) names.push_back(entry.name);
  // The order ignores case: in byte order "Sub.dbf" ('S') would come before "b.DBF" ('b'), but
  // here b precedes s.
  EXPECT_EQ(names, (std::vector<std::string>{".versteckt.dbf", "A.dbf", "b.DBF", "Sub.dbf"}));

  const auto& hidden = (*listed)[0];
  EXPECT_TRUE(hidden.hidden);
  const auto& b = (*listed)[2];
  EXPECT_FALSE(b.hidden);
  EXPECT_FALSE(b.isFolder);
  EXPECT_EQ(b.size, 5u);
  EXPECT_EQ(b.modified.date.Year(), local.tm_year + 1900);
  EXPECT_EQ(b.modified.date.Month(), local.tm_mon + 1);
  EXPECT_EQ(b.modified.date.Day(), local.tm_mday);
  EXPECT_EQ(b.modified.hour, local.tm_hour);
  EXPECT_TRUE((*listed)[3].isFolder);

  // The lowercase "a.dbf" still reaches A.dbf, so a file given as a folder yields
  // kInvalidDirectory rather than a not-found code.
  EXPECT_EQ(os::ListFolder(root + "\\fehlt").status().code(), os::ErrorCode::kFileNotFound);
  EXPECT_EQ(os::ListFolder(root + "\\a.dbf").status().code(), os::ErrorCode::kInvalidDirectory);
}

TEST_F(FolderTest, CreatesAndRemovesOneLevel) {
  ASSERT_TRUE(os::CreateFolder(root + "\\Archiv"));
  EXPECT_TRUE(ostest::NativeExists(dir.path() + "/Archiv"));
  EXPECT_TRUE(os::FolderExists(root + "\\ARCHIV"));
  // Asking again in another case counts as the same folder, so creation matches names without
  // regard to case.
  EXPECT_EQ(os::CreateFolder(root + "\\ARCHIV").code(), os::ErrorCode::kAlreadyExists);
  // Only one level is made: a missing parent fails with kPathNotFound instead of being created.
  EXPECT_EQ(os::CreateFolder(root + "\\fehlt\\2005").code(), os::ErrorCode::kPathNotFound);

  ostest::WriteNative(dir.path() + "/Archiv/x.dbf", "");
  EXPECT_EQ(os::RemoveFolder(root + "\\archiv").code(), os::ErrorCode::kDirNotEmpty);
  std::filesystem::remove(dir.path() + "/Archiv/x.dbf");
  ASSERT_TRUE(os::RemoveFolder(root + "\\archiv"));
  EXPECT_FALSE(ostest::NativeExists(dir.path() + "/Archiv"));
  // Removing a folder already gone reports kFileNotFound, as opposed to kDirNotEmpty while it held
  // x.dbf.
  EXPECT_EQ(os::RemoveFolder(root + "\\archiv").code(), os::ErrorCode::kFileNotFound);
}

}  // namespace
