/*
 * Tests that each Display function writes the given text byte for byte to a file named after the
 * current tick count plus an extension, then has the launcher open that file's Windows-form path.
 * The fixture redirects XDG_CACHE_HOME, fixes the clock and swaps in a recording launcher and a
 * scripted box presenter, so nothing is really opened or shown. A failed open answers false and
 * shows a box naming the file. A failed write answers false and opens nothing.
 */
#include "library/util/document_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gui/box.h"
#include "platform/os/launcher.h"
#include "platform/runtime/clock.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/env.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace gui = platform::gui;
namespace os = platform::os;
namespace rt = platform::runtime;
using ostest::ReadNative;
using ostest::Win;

namespace {

// Documents go to the temporary folder under the test's own cache folder;
// the tick count stands at 4711.
class DisplayTest : public ::testing::Test {
 protected:
  // The native path is what the test reads back; the Windows-form path of the same file is what
  // the launcher is given.
  std::string Native(const std::string& name) const { return dir.path() + "/quorvell/tmp/" + name; }
  std::string Windows(const std::string& name) const { return Win(dir.path()) + "\\quorvell\\tmp\\" + name; }

  qvtest::TempDir dir;
  // Each scoped member comes after the object it installs, so it is destroyed first and restores
  // the real one while that object still exists.
  qvtest::ScopedEnv cache{"XDG_CACHE_HOME", dir.path()};
  rt::ManualClock clock{{}, 4711};
  rt::ScopedClock scopedClock{clock};
  os::RecordingLauncher launcher;
  os::ScopedLauncher scopedLauncher{launcher};
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes{boxes};
};

// 1000 bytes cycle through every byte value, zero included, and end in CR LF CR, so any newline
// translation or cut at a zero byte shows as a mismatch.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i % 256);
  return bytes + "\r\n\r";
}

TEST_F(DisplayTest, HtmWritesTheBytesUnchangedAndOpensThem) {
  const std::string text = AllBytes();
  EXPECT_TRUE(tl::DisplayHTM(text));
  EXPECT_EQ(ReadNative(Native("4711.HTM")), text);
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].verb, "open");
  EXPECT_EQ(launcher.opened[0].target, Windows("4711.HTM"));
  EXPECT_EQ(launcher.opened[0].showMode, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DisplayTest, ExtensionsAndTheSameTickOverwriting) {
  EXPECT_TRUE(tl::DisplayPDF("%PDF lang und laenger"));
  EXPECT_TRUE(tl::DisplayPDF("kurz"));  // the same tick: the same file
  EXPECT_TRUE(tl::DisplayRTF("{\\rtf1}"));
  EXPECT_TRUE(tl::DisplayFRM("a;b", "csv"));
  // An empty extension still gives a name ending in a dot, "4711.".
  EXPECT_TRUE(tl::DisplayFRM("", ""));
  // One tick later the next name is 4712, so the HTM file does not overwrite anything.
  clock.Advance(1);
  EXPECT_TRUE(tl::DisplayHTM("<html>"));

  EXPECT_EQ(ReadNative(Native("4711.PDF")), "kurz");
  EXPECT_EQ(ReadNative(Native("4711.RTF")), "{\\rtf1}");
  EXPECT_EQ(ReadNative(Native("4711.csv")), "a;b");
  EXPECT_TRUE(ostest::NativeExists(Native("4711.")));
  EXPECT_EQ(ReadNative(Native("4712.HTM")), "<html>");
  // Every call opens its file, including the PDF call that overwrote the earlier one, so there are
  // six opens.
  ASSERT_EQ(launcher.opened.size(), 6u);
  EXPECT_EQ(launcher.opened[3].target, Windows("4711.csv"));
  EXPECT_EQ(launcher.opened[4].target, Windows("4711."));
  EXPECT_EQ(launcher.opened[5].target, Windows("4712.HTM"));
}

TEST_F(DisplayTest, AFailedOpenAnswersFalseWithTheMessage) {
  launcher.shellResult = os::kShellNoAssociation;
  EXPECT_FALSE(tl::DisplayRTF("{\\rtf1}"));
  // The file is written before the open fails, and the message tells the user where it lies.
  EXPECT_EQ(ReadNative(Native("4711.RTF")), "{\\rtf1}");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Es ist kein Programm mit diesem Dateityp verbunden: *.RTF\r\nDie Datei liegt hier: " + Native("4711.RTF"));
}

TEST_F(DisplayTest, AFileThatCannotBeWrittenOpensNothing) {
  // A folder holds the document's name.
  std::filesystem::create_directories(Native("4711.HTM"));
  EXPECT_FALSE(tl::DisplayHTM("<html>"));
  // No temporary folder at all.
  std::filesystem::remove_all(dir.path() + "/quorvell");
  // A plain file under the folder's name keeps the temporary folder from being created.
  ostest::WriteNative(dir.path() + "/quorvell", "eine Datei");
  EXPECT_FALSE(tl::DisplayPDF("%PDF"));
  EXPECT_TRUE(launcher.opened.empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
