#include "library/util/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/os/path.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::Win;

namespace {

bool IsNativeFolder(const std::string& native) {
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs the test in a folder of its own and goes back afterwards.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = os::CurrentFolder().value();
    ASSERT_TRUE(os::SetCurrentFolder(Win(dir.path())));
  }
  void TearDown() override { ASSERT_TRUE(os::SetCurrentFolder(previous_)); }

  qvtest::TempDir dir;

 private:
  std::string previous_;
};

TEST_F(FolderTest, TemporaryFolderEndsInBackslash) {
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  const std::string expected = Win(dir.path()) + "\\quorvell\\tmp\\";
  EXPECT_EQ(tl::GetTempDirectory(), expected);
  EXPECT_EQ(tl::TempDirectory(), expected);
  EXPECT_EQ(tl::GetTempFilePath(), expected);
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/quorvell/tmp"));
}

TEST_F(FolderTest, NoUsableTemporaryFolderGivesTheEmptyText) {
  // Never "\": callers would write into the root of the drive.
  std::filesystem::create_directories(dir.path() + "/cache/quorvell");
  ostest::WriteNative(dir.path() + "/cache/quorvell/tmp", "eine Datei");
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path() + "/cache");
  EXPECT_EQ(tl::GetTempDirectory(), "");
  EXPECT_EQ(tl::TempDirectory(), "");
}

TEST_F(FolderTest, WindowsAndSystemFolderOfTheUser) {
  qvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.path() + "/config");
  EXPECT_EQ(tl::WindowsDirectory(), Win(dir.path()) + "\\config\\quorvell\\windows\\");
  EXPECT_EQ(tl::SystemDirectory(), Win(dir.path()) + "\\config\\quorvell\\windows\\system32\\");
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/config/quorvell/windows/system32"));
}

TEST_F(FolderTest, CreateDirectoryPCreatesEveryLevel) {
  tl::CreateDirectoryP(Win(dir.path()) + "\\DATA\\2005\\JAN\\");
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/DATA/2005/JAN"));

  // Existing levels, also in another letter case, are passed over.
  tl::CreateDirectoryP(Win(dir.path()) + "\\data\\2005\\FEB");
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/DATA/2005/FEB"));
  EXPECT_FALSE(ostest::NativeExists(dir.path() + "/data"));

  // A level that cannot be created (a file stands there) ends nothing with
  // a message; the levels below it cannot follow.
  ostest::WriteNative(dir.path() + "/DATEI", "");
  tl::CreateDirectoryP(Win(dir.path()) + "\\DATEI\\X");
  EXPECT_FALSE(ostest::NativeExists(dir.path() + "/DATEI/X"));
}

TEST_F(FolderTest, CreateDirectoryPRelativeAndRooted) {
  tl::CreateDirectoryP("REL\\A\\B");
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/REL/A/B"));

  // A leading "\" means the root of the current drive.
  tl::CreateDirectoryP(Win(dir.path()).substr(2) + "\\ROOTED\\X");
  EXPECT_TRUE(IsNativeFolder(dir.path() + "/ROOTED/X"));
}

TEST_F(FolderTest, IsDirectoryLeavesTheCurrentFolder) {
  std::filesystem::create_directory(dir.path() + "/Akten");
  ostest::WriteNative(dir.path() + "/datei.txt", "");
  const std::string before = os::CurrentFolder().value();

  EXPECT_TRUE(tl::IsDirectory(Win(dir.path()) + "\\AKTEN"));
  EXPECT_EQ(os::CurrentFolder().value(), before);
  EXPECT_FALSE(tl::IsDirectory(Win(dir.path()) + "\\datei.txt"));
  EXPECT_FALSE(tl::IsDirectory(Win(dir.path()) + "\\fehlt"));
  EXPECT_FALSE(tl::IsDirectory(""));
  EXPECT_EQ(os::CurrentFolder().value(), before);
}

TEST_F(FolderTest, DriveTypesAndTheDriveList) {
  // Z: is the Linux root, a fixed (or RAM) drive in any case.
  const int rootType = tl::ApiGetDriveType("Z");
  EXPECT_GE(rootType, 2);
  for (const char* form : {"Z", "z", "Z:", "Z:\\", "Z:\\HOME\\ANNA"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(tl::ApiGetDriveType(form), rootType);
    EXPECT_TRUE(tl::IsDrive(form));
  }
  EXPECT_EQ(tl::ApiGetDriveType(""), rootType);  // the current drive is Z:
  for (const char* form : {"1", "\\\\", "ZZ\\", "Q"}) {
    SCOPED_TRACE(form);
    EXPECT_EQ(tl::ApiGetDriveType(form), 1);
    EXPECT_FALSE(tl::IsDrive(form));
  }

  // A drive mapped to a folder joins the list; one whose folder is gone
  // leaves it.
  ASSERT_TRUE(os::MapDrive('Q', dir.path() + "/q"));
  auto withoutFolder = tl::GetDriveList();
  std::filesystem::create_directory(dir.path() + "/q");
  auto withFolder = tl::GetDriveList();
  os::UnmapDrive('Q');

  auto letters = [](const rt::ArrayRef& list) {
    std::string out;
    for (const rt::Value& entry : *list) {
      const rt::Array& pair = *entry.AsArray();
      EXPECT_EQ(pair.size(), 2u);
      EXPECT_EQ(pair[0].AsString(), pair[1].AsString() + ":");
      out += pair[1].AsString();
    }
    return out;
  };
  EXPECT_EQ(letters(withoutFolder), "Z");
  EXPECT_EQ(letters(withFolder), "QZ");
}

}  // namespace
