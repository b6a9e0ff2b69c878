#pragma once
// What the tests of the document writers and the statement functions share:
// a fixture with its own test folder (which also holds the temporary
// folder), a fixed clock at tick 4711, a launcher that records instead of
// opening, boxes answered from a script, and checks on open files and on
// the writers' break-out.

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/gui/box.h"
#include "platform/os/launcher.h"
#include "platform/os/shell.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace outtest {

// True while this process holds a descriptor on the Linux file.
inline bool HeldOpen(const std::string& native) {
  const auto wanted = std::filesystem::weakly_canonical(native);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target == wanted) return true;
  }
  return false;
}

class OutputTest : public ::testing::Test {
 protected:
  // The clock stands at `now` with the tick count 4711.
  explicit OutputTest(platform::runtime::LocalTime now) : clock{now, 4711} {}

  // A file in the test folder: its Linux and its Windows path.
  std::string Native(const std::string& name) const { return dir.path() + "/" + name; }
  std::string Windows(const std::string& name) const { return ostest::Win(Native(name)); }
  // A document in the temporary folder: its Linux and its Windows path.
  std::string TempNative(const std::string& name) const { return dir.path() + "/quorvell/tmp/" + name; }
  std::string TempWindows(const std::string& name) const { return ostest::Win(TempNative(name)); }

  static bool HeldOpen(const std::string& native) { return outtest::HeldOpen(native); }

  // Runs the body and tells whether it broke out through a writer's error
  // report; the text shown is then in the last box.
  static bool Breaks(const std::function<void()>& body) {
    try {
      body();
    } catch (const platform::runtime::Break&) {
      return true;
    }
    return false;
  }
  std::string LastBoxText() const { return boxes.Boxes().empty() ? std::string() : boxes.Boxes().back().text; }

  // The shell was asked once, to open the target with the verb "open" in a
  // normal window.
  void ExpectOpenedOnce(const std::string& target) const {
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(launcher.opened[0].verb, "open");
    EXPECT_EQ(launcher.opened[0].target, target);
    EXPECT_EQ(launcher.opened[0].showMode, platform::os::kShowNormal);
  }

  qvtest::TempDir dir;
  qvtest::ScopedEnv cache{"XDG_CACHE_HOME", dir.path()};
  platform::runtime::ManualClock clock;
  platform::runtime::ScopedClock scopedClock{clock};
  platform::os::RecordingLauncher launcher;
  platform::os::ScopedLauncher scopedLauncher{launcher};
  platform::gui::ScriptedBoxPresenter boxes;
  platform::gui::ScopedBoxPresenter scopedBoxes{boxes};
};

}  // namespace outtest
