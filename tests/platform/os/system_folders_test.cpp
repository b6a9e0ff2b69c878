#include "platform/os/system_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace os = platform::os;
using ostest::Win;

namespace {

using ostest::ModeOf;

TEST(SystemFolders, PrivateFoldersUnderTheUsersConfiguration) {
  qvtest::TempDir dir;
  qvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  EXPECT_EQ(os::WindowsFolder().value(), Win(dir.path()) + "\\quorvell\\windows");
  EXPECT_EQ(os::SystemFolder().value(), Win(dir.path()) + "\\quorvell\\windows\\system32");
  EXPECT_EQ(ModeOf(dir.path() + "/quorvell/windows/system32"), 0700u);
}

TEST(SystemFolders, FallBackToTheHomeConfiguration) {
  qvtest::TempDir dir;
  std::filesystem::create_directory(dir.path() + "/home");
  qvtest::ScopedEnv home("HOME", dir.path() + "/home");
  for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("relativ")}) {
    qvtest::ScopedEnv config("XDG_CONFIG_HOME", value);
    EXPECT_EQ(os::WindowsFolder().value(), Win(dir.path()) + "\\home\\.config\\quorvell\\windows");
  }
}

TEST(SystemFolders, AFileInTheWayIsAFailure) {
  qvtest::TempDir dir;
  std::filesystem::create_directories(dir.path() + "/quorvell");
  ostest::WriteNative(dir.path() + "/quorvell/windows", "");
  qvtest::ScopedEnv config("XDG_CONFIG_HOME", dir.path());
  auto windows = os::WindowsFolder();
  ASSERT_FALSE(windows);
  EXPECT_EQ(windows.status().code(), os::ErrorCode::kPathNotFound);
  EXPECT_FALSE(os::SystemFolder());
}

}  // namespace
