/*
 * Checks that MapDrivesFromIni reads the [Drives] section of an ini file and registers each
 * accepted letter as a drive. It returns one status for each refused entry. The mappings outlive
 * the call, since ResolvePath uses them afterwards, so TearDown unmaps every letter the file
 * names.
 */
#include "platform/os/ini_drives.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/path.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

class IniDrivesTest : public ::testing::Test {
 protected:
  // Unmapping here keeps a mapping from one test from leaking into the next.
  void TearDown() override {
    for (char letter : {'K', 'L', 'M', 'Y'}) os::UnmapDrive(letter);
  }

  qvtest::TempDir dir;
};

TEST_F(IniDrivesTest, RegistersTheDrivesOfTheSection) {
  std::filesystem::create_directories(dir.path() + "/kanzlei/SYS");
  // The entries mix accepted forms (spaces around '=', lowercase "l" followed by ':') with refused
  // ones. Z is refused because it stays the root, KL is two letters, M is relative, and Y is
  // empty. PathSys lies outside [Drives] and is ignored.
  ostest::WriteNative(dir.path() + "/App.ini",
                      "[System]\r\nPathSys=K:\\SYS\\\r\n"
                      "[Drives]\r\n"
                      "K = " + dir.path() + "/kanzlei\r\n"
                      "l:=" + dir.path() + "/spaeter\r\n"
                      "Z=/srv\r\n"
                      "KL=/srv\r\n"
                      "M=relativ\r\n"
                      "Y=\r\n");
  // The file is named in another case than on disk, so the ini path is resolved like any other.
  const auto refused = os::MapDrivesFromIni(Win(dir.path() + "/app.INI"));

  ASSERT_EQ(refused.size(), 4u);
  for (std::size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(refused[i].code(), os::ErrorCode::kInvalidParameter);
    // Refusals come back in file order. "ZKMY"[i] picks the expected letter; KL's message begins
    // with K.
    EXPECT_NE(refused[i].message().find(std::string("Der Eintrag ") + "ZKMY"[i]), std::string::npos)
        << refused[i].message();
  }

  auto sys = os::ResolvePath("k:\\sys\\");
  ASSERT_TRUE(sys) << sys.status().message();
  EXPECT_TRUE(sys->exists);
  EXPECT_EQ(sys->native, dir.path() + "/kanzlei/SYS");
  // A folder that is not there yet is registered all the same.
  EXPECT_EQ(os::GetDriveType('L'), os::DriveType::kNoRootDir);
  EXPECT_EQ(os::ResolvePath("L:\\x")->native, dir.path() + "/spaeter/x");
  // Z: stays the root; the refused letters stay unmapped.
  EXPECT_EQ(os::ResolvePath("Z:\\srv")->native, "/srv");
  EXPECT_FALSE(os::ResolvePath("M:\\x"));
}

// A missing file and a file without [Drives] both give no refusals and map nothing. K, given only
// under [System], stays unknown to ResolvePath.
TEST_F(IniDrivesTest, NoFileOrSectionRegistersNothing) {
  EXPECT_TRUE(os::MapDrivesFromIni(Win(dir.path() + "/fehlt.ini")).empty());
  ostest::WriteNative(dir.path() + "/App.ini", "[System]\r\nK=/srv\r\n");
  EXPECT_TRUE(os::MapDrivesFromIni(Win(dir.path() + "/App.ini")).empty());
  EXPECT_FALSE(os::ResolvePath("K:\\"));
}

}  // namespace
