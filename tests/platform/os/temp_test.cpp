#include "platform/os/temp.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/runtime/clock.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::Win;

namespace {

using ostest::ModeOf;

class TempFolderTest : public ::testing::Test {
 protected:
  qvtest::TempDir dir;
};

TEST_F(TempFolderTest, UnderXdgCacheHomeCreatedPrivate) {
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path() + "/cache");
  auto folder = os::TempFolder();
  ASSERT_TRUE(folder) << folder.status().message();
  EXPECT_EQ(*folder, Win(dir.path()) + "\\cache\\quorvell\\tmp\\");
  EXPECT_EQ(ModeOf(dir.path() + "/cache/quorvell/tmp"), 0700u);
  EXPECT_EQ(ModeOf(dir.path() + "/cache/quorvell"), 0700u);

  // A folder that others could enter is closed again.
  ASSERT_EQ(chmod((dir.path() + "/cache/quorvell/tmp").c_str(), 0755), 0);
  ASSERT_TRUE(os::TempFolder());
  EXPECT_EQ(ModeOf(dir.path() + "/cache/quorvell/tmp"), 0700u);
}

TEST_F(TempFolderTest, FallsBackToTheHomeCache) {
  std::filesystem::create_directory(dir.path() + "/home");
  qvtest::ScopedEnv home("HOME", dir.path() + "/home");
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("relativ")}) {
    qvtest::ScopedEnv cache("XDG_CACHE_HOME", value);
    EXPECT_EQ(os::TempFolder().value(), Win(dir.path()) + "\\home\\.cache\\quorvell\\tmp\\");
  }
}

TEST_F(TempFolderTest, UnusableFoldersAreReported) {
  std::filesystem::create_directories(dir.path() + "/datei/quorvell");
  ostest::WriteNative(dir.path() + "/datei/quorvell/tmp", "");
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path() + "/datei");
  auto notAFolder = os::TempFolder();
  ASSERT_FALSE(notAFolder);
  EXPECT_FALSE(notAFolder.status().message().empty());

  qvtest::ScopedEnv greek("XDG_CACHE_HOME", dir.path() + "/\xCE\xA9");
  auto unspellable = os::TempFolder();
  ASSERT_FALSE(unspellable);
  EXPECT_EQ(unspellable.status().code(), os::ErrorCode::kInvalidName);
}

TEST_F(TempFolderTest, TickNamesInTheTemporaryFolder) {
  qvtest::ScopedEnv cache("XDG_CACHE_HOME", dir.path());
  rt::ManualClock clock({}, 4711);
  rt::ScopedClock scoped(clock);
  const std::string folder = Win(dir.path()) + "\\quorvell\\tmp\\";
  EXPECT_EQ(os::TickFileName("HTM").value(), folder + "4711.HTM");
  EXPECT_EQ(os::TickFileName("pdf").value(), folder + "4711.pdf");
  EXPECT_EQ(os::TickFileName("").value(), folder + "4711.");
  clock.Advance(1);
  EXPECT_EQ(os::TickFileName("HTM").value(), folder + "4712.HTM");
}

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override { root = Win(dir.path()); }
  qvtest::TempDir dir;
  std::string root;
};

TEST_F(TempFileTest, NamesAreUniqueAndTheFilesExistEmpty) {
  ostest::WriteNative(dir.path() + "/qv1235.tmp", "fremd");  // taken in another case
  rt::ManualClock clock({}, 0x51234);                      // only the low 16 bits count
  rt::ScopedClock scoped(clock);

  const std::string expected[] = {"qv1234.TMP", "qv1236.TMP", "qv1237.TMP"};
  for (const auto& name : expected) {
    auto created = os::CreateTempFile(root + "\\", "qv");
    ASSERT_TRUE(created) << created.status().message();
    EXPECT_EQ(*created, root + "\\" + name);
    EXPECT_EQ(ostest::ReadNative(dir.path() + "/" + name), "");
    EXPECT_TRUE(ostest::NativeExists(dir.path() + "/" + name));
  }
  EXPECT_EQ(ostest::ReadNative(dir.path() + "/qv1235.tmp"), "fremd");
  // Three characters of the prefix count.
  EXPECT_EQ(os::CreateTempFile(root, "quorvell").value(), root + "\\quo1234.TMP");
}

TEST_F(TempFileTest, TheNumbersWrapAroundWithoutZero) {
  rt::ManualClock clock({}, 0xFFFF);
  rt::ScopedClock scoped(clock);
  EXPECT_EQ(os::CreateTempFile(root, "qv").value(), root + "\\qvFFFF.TMP");
  EXPECT_EQ(os::CreateTempFile(root, "qv").value(), root + "\\qv1.TMP");
}

TEST_F(TempFileTest, SearchIsBounded) {
  // A missing folder, or a folder where nothing can be created, ends the
  // search at once instead of trying name after name.
  auto missing = os::CreateTempFile(root + "\\fehlt", "qv");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().code(), os::ErrorCode::kPathNotFound);
  auto refused = os::CreateTempFile("Z:\\proc\\self", "qv");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.status().code(), os::ErrorCode::kFileExists);

  // When every name is taken the search ends too.
  for (unsigned number = 1; number <= 0xFFFF; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "/qv%X.TMP", number);
    int fd = ::open((dir.path() + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  auto full = os::CreateTempFile(root, "qv");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.status().code(), os::ErrorCode::kFileExists);
  EXPECT_NE(full.status().message().find(root), std::string::npos);
}

}  // namespace
