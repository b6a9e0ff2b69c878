/*
 * Tests how Windows-style paths map to native Linux paths and back. Components match without
 * regard to case, "." and ".." are reduced on the text, and forbidden names are refused. Drive
 * letters map to folders, Z: stands for "/", and relative names resolve from the current folder.
 * Display paths and DisplayPathsIn rewrite paths for people to read. Drive mappings and the
 * current folder are process-wide, so tests unmap their letters and KeepCurrentFolder puts the
 * working directory back.
 */
#include "platform/os/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <linux/magic.h>
#include <unistd.h>

#include <filesystem>

#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

// A folder "Data" with "Fall.DBF" in it, and the Windows path of the root.
class PathTest : public ::testing::Test {
 protected:
  // Names are made in a mixed case on disk, so a resolved path can only show "Data" and "Fall.DBF"
  // if it found them there.
  void SetUp() override {
    std::filesystem::create_directory(dir.path() + "/Data");
    ostest::WriteNative(dir.path() + "/Data/Fall.DBF", "x");
    root = Win(dir.path());
  }

  qvtest::TempDir dir;
  std::string root;
};

// Restores the current folder at the end of a test.
class KeepCurrentFolder {
 public:
  KeepCurrentFolder() : saved_(std::filesystem::current_path()) {}
  // Restoring in the destructor also runs when an ASSERT leaves the test early.
  ~KeepCurrentFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST_F(PathTest, ComponentsMatchWithoutRegardToCase) {
  auto resolved = os::ResolvePath(root + "\\DATA\\fall.dbf");
  ASSERT_TRUE(resolved) << resolved.status().message();
  EXPECT_TRUE(resolved->exists);
  EXPECT_EQ(resolved->native, dir.path() + "/Data/Fall.DBF");
  EXPECT_EQ(resolved->windows, root + "\\Data\\Fall.DBF");
}

// With both "readme" and "README" present, an exact spelling wins. "ReadMe" matches neither
// exactly and gets "README", since 'R' (0x52) sorts before 'r' (0x72).
TEST_F(PathTest, ExactCaseComesFirstThenTheFirstInByteOrder) {
  ostest::WriteNative(dir.path() + "/Data/readme", "lower");
  ostest::WriteNative(dir.path() + "/Data/README", "upper");
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {{"readme", "readme"}, {"README", "README"}, {"ReadMe", "README"}};
  for (const auto& c : cases) {
    auto resolved = os::ResolvePath(root + "\\data\\" + c.asked);
    ASSERT_TRUE(resolved) << c.asked;
    EXPECT_EQ(resolved->native, dir.path() + "/Data/" + c.found) << c.asked;
  }
}

// A missing last component is not an error: it keeps the asked case and reports exists false. A
// missing folder, or a file used as one, fails with kPathNotFound, and the message quotes the path
// as asked.
TEST_F(PathTest, MissingLastNameKeepsItsCaseMissingFolderFails) {
  auto fresh = os::ResolvePath(root + "\\DATA\\Neu.Dbf");
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(fresh->exists);
  EXPECT_EQ(fresh->native, dir.path() + "/Data/Neu.Dbf");

  for (const std::string& path : {root + "\\Nirgends\\Neu.dbf", root + "\\Data\\Fall.DBF\\x"}) {
    auto failed = os::ResolvePath(path);
    ASSERT_FALSE(failed) << path;
    EXPECT_EQ(failed.status().code(), os::ErrorCode::kPathNotFound) << path;
    EXPECT_NE(failed.status().message().find(path), std::string::npos);
  }
}

// Reduction runs on the text before disk lookup: "Data\.\..\data\\FALL.dbf" becomes
// "data\FALL.dbf", then matches Fall.DBF.
TEST_F(PathTest, SeparatorsAndDotsAreResolvedOnTheText) {
  auto mixed = os::ResolvePath(root + "/Data\\.\\..\\data\\\\FALL.dbf");
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->native, dir.path() + "/Data/Fall.DBF");

  // ".." above the root stops at the root, so "Z:\..\..\tmp\.." ends at Z:\, which is "/".
  auto aboveRoot = os::ResolvePath("Z:\\..\\..\\tmp\\..");
  ASSERT_TRUE(aboveRoot);
  EXPECT_EQ(aboveRoot->native, "/");
  EXPECT_EQ(aboveRoot->windows, "Z:\\");
}

TEST_F(PathTest, ForbiddenCharactersAndNetworkPathsAreRefused) {
  // The string "a\x01" "b" is split because "\x01b" would read b as a third hex digit.
  for (const char* name : {"a*b", "a?b", "a<b", "a>b", "a|b", "a\"b", "a:b", "a\x01" "b"}) {
    auto resolved = os::ResolvePath(root + "\\" + name);
    ASSERT_FALSE(resolved) << name;
    EXPECT_EQ(resolved.status().code(), os::ErrorCode::kInvalidName) << name;
  }
  // A name starting with two backslashes is a network path and gets its own code, kBadNetPath.
  auto network = os::ResolvePath("\\\\server\\share\\fall.dbf");
  ASSERT_FALSE(network);
  EXPECT_EQ(network.status().code(), os::ErrorCode::kBadNetPath);
}

TEST_F(PathTest, WindowsLettersBeyondAsciiMatchWithoutRegardToCase) {
  const std::string utf8Name = "M\xC3\xBCller";  // Müller
  ostest::WriteNative(dir.path() + "/" + utf8Name, "x");
  // The asked name is in upper case, yet `windows` comes back in the disk's spelling.
  auto resolved = os::ResolvePath(root + "\\" + "MÜLLER"_a);
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->exists);
  EXPECT_EQ(resolved->native, dir.path() + "/" + utf8Name);
  EXPECT_EQ(resolved->windows, root + "\\" + "Müller"_a);

  // A file not yet there gets its native name converted from the asked spelling, not looked up.
  auto created = os::ResolvePath(root + "\\" + "Straße.txt"_a);
  ASSERT_TRUE(created);
  EXPECT_EQ(created->native, dir.path() + "/Stra\xC3\x9F" "e.txt");
}

TEST_F(PathTest, LinuxNamesWindowsCannotSpellAreRefused) {
  const std::string omega = dir.path() + "/\xCE\xA9mega";  // Greek capital omega
  const std::string backslash = dir.path() + "/a\\b";
  std::filesystem::create_directory(omega);
  std::filesystem::create_directory(backslash);
  // A backslash inside a native name cannot be written in a Windows path, since it would read as a
  // separator.
  for (const std::string& native : {omega, backslash}) {
    auto windows = os::WindowsPathOf(native);
    ASSERT_FALSE(windows) << native;
    EXPECT_EQ(windows.status().code(), os::ErrorCode::kInvalidName);
    EXPECT_NE(windows.status().message().find("Windows-1252"), std::string::npos);
  }

  KeepCurrentFolder keep;
  // With the working directory unspellable, CurrentFolder fails, and so does any relative name,
  // since it has no base.
  std::filesystem::current_path(omega);
  auto current = os::CurrentFolder();
  ASSERT_FALSE(current);
  EXPECT_EQ(current.status().code(), os::ErrorCode::kInvalidName);
  // Relative names cannot be placed either.
  EXPECT_FALSE(os::ResolvePath("fall.dbf"));
}

TEST_F(PathTest, DriveLettersMapToLinuxFolders) {
  // MapDrive accepts a lowercase letter; the mapping is then used as Q.
  ASSERT_TRUE(os::MapDrive('q', dir.path()));
  auto onQ = os::ResolvePath("Q:\\DATA\\fall.dbf");
  ASSERT_TRUE(onQ) << onQ.status().message();
  EXPECT_EQ(onQ->native, dir.path() + "/Data/Fall.DBF");
  EXPECT_EQ(onQ->windows, "Q:\\Data\\Fall.DBF");
  // The drive whose folder holds the path most closely names it.
  EXPECT_EQ(os::WindowsPathOf(dir.path() + "/Data/Fall.DBF").value(), "Q:\\Data\\Fall.DBF");
  EXPECT_EQ(os::WindowsPathOf(dir.path()).value(), "Q:\\");

  os::UnmapDrive('Q');
  auto unmapped = os::ResolvePath("Q:\\Data\\Fall.DBF");
  ASSERT_FALSE(unmapped);
  EXPECT_EQ(unmapped.status().code(), os::ErrorCode::kPathNotFound);
  EXPECT_NE(unmapped.status().message().find("Q:"), std::string::npos);
  // Once Q is gone, WindowsPathOf falls back to the root's spelling.
  EXPECT_EQ(os::WindowsPathOf(dir.path() + "/Data").value(), root + "\\Data");

  // A relative target and a non-letter are both refused with kInvalidParameter.
  EXPECT_EQ(os::MapDrive('Q', "relative/folder").code(), os::ErrorCode::kInvalidParameter);
  EXPECT_EQ(os::MapDrive('1', "/tmp").code(), os::ErrorCode::kInvalidParameter);
}

TEST_F(PathTest, CurrentFolderReadsAsWindowsPathAndPlacesRelativeNames) {
  KeepCurrentFolder keep;
  // The asked case "DATA" is resolved before the process directory changes, so the native
  // directory is the real "Data".
  ASSERT_TRUE(os::SetCurrentFolder(root + "\\DATA"));
  EXPECT_EQ(std::filesystem::current_path(), dir.path() + "/Data");
  EXPECT_EQ(os::CurrentFolder().value(), root + "\\Data");

  const struct {
    const char* asked;
    std::string native;
  } cases[] = {
      {"FALL.DBF", dir.path() + "/Data/Fall.DBF"},
      {"..\\Data\\fall.dbf", dir.path() + "/Data/Fall.DBF"},
      {"\\tmp", "/tmp"},            // rooted on the current drive
      {"Z:fall.dbf", dir.path() + "/Data/Fall.DBF"},  // the current drive: its current folder
  };
  // Each case checks one base: a bare name uses the current folder, a leading backslash uses the
  // current drive's root, and "Z:" plus a name uses the current folder when Z is current.
  for (const auto& c : cases) {
    auto resolved = os::ResolvePath(c.asked);
    ASSERT_TRUE(resolved) << c.asked;
    EXPECT_EQ(resolved->native, c.native) << c.asked;
  }

  // On another drive than the current one a drive-relative name starts at
  // that drive's root.
  ASSERT_TRUE(os::MapDrive('Q', dir.path() + "/Data"));
  // Mapping Q to the working directory makes Q the current drive, because its folder lies deeper
  // than Z's.
  EXPECT_EQ(os::CurrentFolder().value(), "Q:\\");
  // Z is no longer current, so "Z:tmp" starts at Z's root.
  EXPECT_EQ(os::ResolvePath("Z:tmp")->native, "/tmp");
  os::UnmapDrive('Q');

  ASSERT_TRUE(os::SetCurrentFolder("Z:\\"));
  EXPECT_EQ(os::CurrentFolder().value(), "Z:\\");
  // A file gives kInvalidDirectory and a missing folder gives kFileNotFound. Both leave the
  // directory at "/".
  EXPECT_EQ(os::SetCurrentFolder(root + "\\Data\\Fall.DBF").code(), os::ErrorCode::kInvalidDirectory);
  EXPECT_EQ(os::SetCurrentFolder(root + "\\Nichts").code(), os::ErrorCode::kFileNotFound);
  EXPECT_EQ(std::filesystem::current_path(), "/");
}

// What a person reads: the Linux path, in the case found on disk.
TEST_F(PathTest, DisplayPathShowsTheLinuxSpelling) {
  ostest::WriteNative(dir.path() + "/Data/Akte_M\xC3\xBCller.DBF", "x");
  ASSERT_TRUE(os::MapDrive('Q', dir.path() + "/Data"));
  // Expected display text is the native path in Windows-1252, because the asked paths are in that
  // encoding.
  const std::string linuxRoot = platform::runtime::Utf8ToCp1252(dir.path());
  const struct {
    std::string asked;
    std::string shown;
  } cases[] = {
      {root + "\\DATA\\AKTE_M\xDCLLER.dbf", linuxRoot + "/Data/Akte_M\xFCller.DBF"},  // case as on disk
      {root + "\\Data\\", linuxRoot + "/Data/"},                      // a folder keeps its "/"
      {root + "\\Data\\Neu.DBF", linuxRoot + "/Data/Neu.DBF"},        // a file still to be made
      {root + "\\Fehlt\\Neu.DBF", linuxRoot + "/Fehlt/Neu.DBF"},      // a missing folder
      {"Q:\\fall.dbf", linuxRoot + "/Data/Fall.DBF"},                 // another drive
      {"R:\\Akte.DBF", "R:\\Akte.DBF"},                               // an unmapped drive
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(os::DisplayPath(c.asked), c.shown) << c.asked;
  os::UnmapDrive('Q');
}

// The paths inside a message read as the user spells them, a path with
// spaces as far as it names a file, whatever follows it.
TEST_F(PathTest, DisplayPathsInAMessage) {
  // The name holds spaces, so DisplayPathsIn must decide where the path ends.
  ostest::WriteNative(dir.path() + "/Data/Akte Meier Gr\xC3\xB6\xC3\x9F" "e.dbf", "x");
  const std::string linuxRoot = platform::runtime::Utf8ToCp1252(dir.path());
  const std::string file = "\\DATA\\akte meier gr\xF6\xDF" "e.DBF";
  const std::string shown = linuxRoot + "/Data/Akte Meier Gr\xF6\xDF" "e.dbf";
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"Zahl zu gro\xDF f\xFCr Feld BBETRAG (N 13,2) in " + root + file + ": 12345678901.00",
       "Zahl zu gro\xDF f\xFCr Feld BBETRAG (N 13,2) in " + shown + ": 12345678901.00"},
      {"Datei besch\xE4" "digt: " + root + file + " (Datei k\xFCrzer)",
       "Datei besch\xE4" "digt: " + shown + " (Datei k\xFCrzer)"},
      {"Feld BBETRAG gibt es nicht in " + root + file, "Feld BBETRAG gibt es nicht in " + shown},
      // Two paths, one of a file still to be made.
      {root + "\\Data\\Fall.DBF nach " + root + "\\Data\\Neu.DBF kopiert",
       linuxRoot + "/Data/Fall.DBF nach " + linuxRoot + "/Data/Neu.DBF kopiert"},
      // No drive at the start of a word: no path.
      {"Kein Pfad: XZ:\\Data und Z:Data", "Kein Pfad: XZ:\\Data und Z:Data"},
      {"", ""},
  };
  // A path with spaces runs as far as it names a file, so trailing text such as ": 12345678901.00"
  // stays untouched. A drive letter counts only at the start of a word.
  for (const auto& c : cases) EXPECT_EQ(os::DisplayPathsIn(c.text), c.shown) << c.text;
}

TEST_F(PathTest, DriveTypes) {
  // An unmapped letter and a letter mapped to a missing folder both read kNoRootDir. The lowercase
  // 'p' finds the mapping made as 'P'.
  EXPECT_EQ(os::GetDriveType('P'), os::DriveType::kNoRootDir);
  ASSERT_TRUE(os::MapDrive('P', dir.path() + "/Fehlt"));
  EXPECT_EQ(os::GetDriveType('P'), os::DriveType::kNoRootDir);
  ASSERT_TRUE(os::MapDrive('P', dir.path()));
  EXPECT_NE(os::GetDriveType('p'), os::DriveType::kNoRootDir);

  struct statfs fs {};
  // The RAM-disk case runs only where /dev/shm really is tmpfs, checked through statfs's
  // filesystem magic.
  if (statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC) {
    ASSERT_TRUE(os::MapDrive('P', "/dev/shm"));
    EXPECT_EQ(os::GetDriveType('P'), os::DriveType::kRamDisk);
  }
  os::UnmapDrive('P');
}

}  // namespace
