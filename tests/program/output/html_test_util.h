#pragma once
// Helpers of the HTML writer's tests: a fixture with scripted boxes, a
// recording launcher, a fixed clock (17.05.2024, tick 4711), the temporary
// folder under a test folder, and known output settings.

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/gui/box.h"
#include "platform/os/launcher.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/recovery.h"
#include "program/output/html_writer.h"
#include "program/output/output_settings.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace htmltest {

namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;

// The prologue every document begins with.
inline const std::string kPrologue = "<!DOCTYPE html>\r\n\r\n\r\n<html>\r\n";
// The closing tags HTMCLOSE writes.
inline const std::string kClosing = "</body>\r\n</html>\r\n\r\n\r\n";

class HtmlTest : public ::testing::Test {
 protected:
  // A file in the test folder: its Linux and its Windows path.
  std::string Native(const std::string& name) const { return dir.path() + "/" + name; }
  std::string Windows(const std::string& name) const { return ostest::Win(Native(name)); }
  // A document in the temporary folder.
  std::string TempNative(const std::string& name) const { return dir.path() + "/quorvell/tmp/" + name; }
  std::string TempWindows(const std::string& name) const { return ostest::Win(TempNative(name)); }

  // What the emitter adds to a fresh buffer-mode writer.
  static std::string Emitted(const std::function<void(quorvell::QVHTM&)>& produce) {
    quorvell::QVHTM writer;
    writer.CLEARBUFOUT();
    produce(writer);
    return writer.GETCODE();
  }

  // Runs the step and expects it to break out after one "HTM-Fehler" box
  // with "QVHtm: " and the message.
  void ExpectError(const std::function<void()>& step, const std::string& message) {
    boxes.Clear();
    EXPECT_THROW(step(), rt::Break);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "HTM-Fehler");
    EXPECT_EQ(boxes.Boxes()[0].text, "QVHtm: " + message);
    EXPECT_EQ(boxes.Boxes()[0].style, gui::kBoxOk | gui::kBoxTaskModal);
    EXPECT_FALSE(boxes.Boxes()[0].owned);
  }

  // True while this process holds a descriptor on the file.
  static bool HeldOpen(const std::string& native) {
    const auto wanted = std::filesystem::weakly_canonical(native);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      const auto target = std::filesystem::read_symlink(entry.path(), error);
      if (!error && target == wanted) return true;
    }
    return false;
  }

  qvtest::TempDir dir;
  qvtest::ScopedEnv cache{"XDG_CACHE_HOME", dir.path()};
  rt::ManualClock clock{{rt::Date::FromYmd(2024, 5, 17), 10, 30, 0, 0}, 4711};
  rt::ScopedClock scopedClock{clock};
  os::RecordingLauncher launcher;
  os::ScopedLauncher scopedLauncher{launcher};
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes{boxes};
  quorvell::ScopedOutputSettings settings{{"Kanzlei Hahn & Partner", "Quorvell", "Zinsen, Inkasso",
                                            "Forderungen berechnen", ""}};
};

}  // namespace htmltest
