/*
 * Tests MyShExecute against a recording launcher and a scripted box presenter, each installed by a
 * scoped fixture member. The launcher's scripted shell result decides the path. On success it
 * records the verb, target and show mode and shows no box. Every other result, 32 included,
 * returns false and shows one information box. That box's text depends on whether the result is
 * the no-association code, names the file's extension and ends with the file's path in the Linux
 * spelling.
 */
#include "library/util/shell_open.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gui/box.h"
#include "platform/os/launcher.h"
#include "platform/runtime/text.h"

namespace tl = tessaral;
namespace gui = platform::gui;
namespace os = platform::os;

namespace {

class MyShExecuteTest : public ::testing::Test {
 protected:
  os::RecordingLauncher launcher;
  // Each scoped member is declared after the object it installs, so it is removed before that
  // object is destroyed.
  os::ScopedLauncher scopedLauncher{launcher};
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes{boxes};
};

TEST_F(MyShExecuteTest, SuccessOpensWithoutABox) {
  launcher.shellResult = os::kShellSuccess;
  EXPECT_TRUE(tl::MyShExecute("open", "Z:\\TMP\\4711.HTM", 1));
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0].verb, "open");
  EXPECT_EQ(launcher.opened[0].target, "Z:\\TMP\\4711.HTM");
  EXPECT_EQ(launcher.opened[0].showMode, 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MyShExecuteTest, FailuresNameTheExtensionAndTheFileInTheHintBox) {
  const std::string noProgram = "Es ist kein Programm mit diesem Dateityp verbunden: *.";
  const std::string otherFailure =
      "Beim Versuch, ein Programm für diesen Dateityp zu starten, ist ein Fehler aufgetreten: *."_a;
  struct Case {
    int shellResult;
    const char* file;
    std::string text;
  };
  // The box ends with the file where it lies, in the Linux spelling.
  const auto at = [](const char* linuxPath) { return std::string("\r\nDie Datei liegt hier: ") + linuxPath; };
  const Case cases[] = {
      {os::kShellNoAssociation, "Z:\\TMP\\bericht.xyz", noProgram + "xyz" + at("/tmp/bericht.xyz")},
      {os::kShellFileNotFound, "Z:\\TMP\\fehlt.Pdf", otherFailure + "Pdf" + at("/tmp/fehlt.Pdf")},
      {os::kShellPathNotFound, "Z:\\FEHLT\\a.b.RTF", otherFailure + "RTF" + at("/FEHLT/a.b.RTF")},
      {27, "Z:\\TMP\\4711.HTM", otherFailure + "HTM" + at("/tmp/4711.HTM")},
      {32, "Z:\\TMP\\4711.HTM", otherFailure + "HTM" + at("/tmp/4711.HTM")},  // 32 is no success yet
      {os::kShellNoAssociation, "Z:\\TMP\\OHNEPUNKT", noProgram + at("/tmp/OHNEPUNKT")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The presenter is shared by all cases, so it is cleared before each one.
    boxes.Clear();
    launcher.shellResult = c.shellResult;
    EXPECT_FALSE(tl::MyShExecute("open", c.file, 1));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Information");
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(boxes.Boxes()[0].style, gui::kBoxOk | gui::kBoxIconInformation);
  }
}

}  // namespace
