/*
 * Tests two temporary-name helpers under a manual clock fixed at 12:34:56. TempFilename makes an
 * empty file named qv, up to four hex digits and .TMP in a quorvell\tmp folder under
 * XDG_CACHE_HOME and returns its Windows path, or an empty string when that folder can't be made.
 * TMPNAME rewrites the name passed by reference to a ~T file named by the clock's hour, minute and
 * second, placed beside the given file or in the current folder when that folder is missing, and
 * returns the open file. A taken name makes it wait for the next second, and it stops after a
 * bounded number of tries or on a creation error.
 */
#include "library/util/temp_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/os/path.h"
#include "platform/runtime/clock.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::Win;

namespace {

rt::LocalTime At(int hour, int minute, int second) {
  rt::LocalTime t;
  t.date = rt::Date::FromYmd(2005, 3, 1);
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

class TempNameTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = os::CurrentFolder().value(); }
  // Restores the folder saved in SetUp, so a test that changes the current folder does not affect
  // later tests.
  void TearDown() override { ASSERT_TRUE(os::SetCurrentFolder(previous_)); }

  qvtest::TempDir dir;
  // 12:34:56 gives the name ~T123456.tmp.
  rt::ManualClock clock{At(12, 34, 56)};
  rt::ScopedClock scopedClock{clock};

 private:
  std::string previous_;
};

TEST_F(TempNameTest, TempFilenameCreatesAnEmptyQvFile) {
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  const std::string first = tl::TempFilename();
  const std::string second = tl::TempFilename();
  const std::string folder = Win(dir.path()) + "\\quorvell\\tmp\\";
  // Escapes the backslashes and dots in the folder, so the folder is matched literally.
  const std::regex form(std::regex_replace(folder, std::regex(R"([\\.])"), R"(\$&)") + "qv[0-9A-F]{1,4}\\.TMP");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
  EXPECT_TRUE(os::FileExists(first));
  EXPECT_EQ(os::FileSize(first).value(), 0u);
}

TEST_F(TempNameTest, TempFilenameWithoutTemporaryFolderIsEmpty) {
  // A plain file named quorvell keeps the folder from being made.
  ostest::WriteNative(dir.path() + "/quorvell", "");
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  EXPECT_EQ(tl::TempFilename(), "");
}

TEST_F(TempNameTest, TmpNameBesideTheFileWaitsForTheNextSecond) {
  std::string name = Win(dir.path()) + "\\FALL.DBF";
  // name is taken by reference and rewritten to the temporary name.
  auto first = tl::TMPNAME(name);
  ASSERT_TRUE(first) << first.status().message();
  EXPECT_EQ(name, Win(dir.path()) + "\\~T123456.tmp");
  EXPECT_TRUE(first->isOpen());
  EXPECT_TRUE(ostest::NativeExists(dir.path() + "/~T123456.tmp"));
  EXPECT_EQ(clock.TotalSlept(), 0u);

  // The name of this second is taken: the second file comes with the next.
  name = Win(dir.path()) + "\\FALL.DBF";
  // The name for 12:34:56 is taken, so the call waits at most a second for the clock to move on
  // and then uses ~T123457.tmp.
  auto second = tl::TMPNAME(name);
  ASSERT_TRUE(second);
  EXPECT_EQ(name, Win(dir.path()) + "\\~T123457.tmp");
  EXPECT_GT(clock.TotalSlept(), 0u);
  EXPECT_LE(clock.TotalSlept(), 1000u);
}

TEST_F(TempNameTest, TmpNameInTheCurrentFolderWhenTheFolderIsMissing) {
  ASSERT_TRUE(os::SetCurrentFolder(Win(dir.path())));
  std::string name = Win(dir.path()) + "\\FEHLT\\FALL.DBF";
  auto file = tl::TMPNAME(name);
  ASSERT_TRUE(file) << file.status().message();
  // The folder is missing, so the bare name is used, relative to the current folder set above.
  EXPECT_EQ(name, "~T123456.tmp");
  EXPECT_TRUE(ostest::NativeExists(dir.path() + "/~T123456.tmp"));
}

TEST_F(TempNameTest, TmpNameGivesUpWhenCreationKeepsFailing) {
  // No file can be made in /proc, whatever its name: the search ends with
  // the failure instead of going on for ever.
  std::string name = "Z:\\proc\\FALL.DBF";
  auto file = tl::TMPNAME(name);
  ASSERT_FALSE(file);
  // The failure is the creation error itself, not a missing path; the name is still rewritten, and
  // no wait happens.
  EXPECT_NE(file.status().code(), os::ErrorCode::kPathNotFound);
  EXPECT_FALSE(file.status().message().empty());
  EXPECT_EQ(name, "Z:\\proc\\~T123456.tmp");
  EXPECT_EQ(clock.TotalSlept(), 0u);
}

TEST_F(TempNameTest, TmpNameGivesUpWhenEveryNameIsTaken) {
  // A clock that never moves keeps offering the same, taken name.
  class StoppedClock : public rt::ManualClock {
   public:
    using ManualClock::ManualClock;
    // Counts each wait without moving the time on.
    void Sleep(std::uint32_t) override { ++sleeps; }
    int sleeps = 0;
  } stopped(At(8, 0, 0));
  rt::ScopedClock scoped(stopped);
  ostest::WriteNative(dir.path() + "/~T080000.tmp", "alt");
  std::string name = Win(dir.path()) + "\\FALL.DBF";
  auto file = tl::TMPNAME(name);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.status().code(), os::ErrorCode::kFileExists);
  // One wait per try, kTmpNameTries in all, and the existing file keeps its content.
  EXPECT_EQ(stopped.sleeps, tl::kTmpNameTries);
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/~T080000.tmp"), "alt");
}

}  // namespace
