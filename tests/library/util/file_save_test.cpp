#include "library/util/file_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/gui/box.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/text.h"
#include "tests/platform/os/os_test_util.h"
#include "tests/support/temp_dir.h"

namespace tl = tessaral;
namespace gui = platform::gui;
namespace rt = platform::runtime;
using ostest::NativeExists;
using ostest::ReadNative;
using ostest::Win;
using ostest::WriteNative;

namespace {

// An open claim file "fall.dbf" with its memo and ini files in DATA, and a
// folder ZIEL to save into.
class FiSaveAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.path() + "/DATA");
    std::filesystem::create_directory(dir.path() + "/ZIEL");
    WriteNative(Data("fall.dbf"), "Tabelle");
    WriteNative(Data("fall.dbt"), "Memo");
    WriteNative(Data("fall.ini"), "[Data]\r\nDetails=1\r\n");
    app->path = Win(dir.path()) + "\\DATA\\";
    app->file = "fall.dbf";
    rt::SetMyAppObject(app);
  }
  void TearDown() override { rt::SetMyAppObject(nullptr); }

  std::string Data(const std::string& name) const { return dir.path() + "/DATA/" + name; }
  std::string Ziel(const std::string& name) const { return dir.path() + "/ZIEL/" + name; }
  std::string WinZiel(const std::string& name) const { return Win(dir.path()) + "\\ZIEL\\" + name; }
  // The names in a folder, to see that no temporary copy stayed behind.
  std::size_t Entries(const std::string& native) const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(native), {}));
  }

  qvtest::TempDir dir;
  std::shared_ptr<rt::MinimalAppObject> app = std::make_shared<rt::MinimalAppObject>();
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter scopedBoxes{boxes};
};

TEST_F(FiSaveAsTest, CopiesTheTableWithItsMemoAndIniFiles) {
  EXPECT_TRUE(tl::FiSaveAs(WinZiel("Neu.dbf")));
  EXPECT_EQ(ReadNative(Ziel("Neu.dbf")), "Tabelle");
  EXPECT_EQ(ReadNative(Ziel("Neu.dbt")), "Memo");
  EXPECT_EQ(ReadNative(Ziel("Neu.ini")), "[Data]\r\nDetails=1\r\n");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), 3u);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The open file stays the open file.
  EXPECT_EQ(app->file, "fall.dbf");
  EXPECT_EQ(app->path, Win(dir.path()) + "\\DATA\\");
}

TEST_F(FiSaveAsTest, UpperCaseNameReplacesExistingFilesAndSkipsMissingCompanions) {
  std::filesystem::remove(Data("fall.dbt"));
  WriteNative(Ziel("NEU.dbf"), "alte Tabelle, viel laenger als die neue");
  EXPECT_TRUE(tl::FiSaveAs(WinZiel("NEU.DBF")));
  EXPECT_EQ(ReadNative(Ziel("NEU.dbf")), "Tabelle");
  EXPECT_FALSE(NativeExists(Ziel("NEU.dbt")));
  EXPECT_EQ(ReadNative(Ziel("NEU.ini")), "[Data]\r\nDetails=1\r\n");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), 2u);
}

TEST_F(FiSaveAsTest, AnyOtherExtensionIsRefused) {
  for (const char* name : {"Neu.TXT", "Neu.dbf.bak", "Neu", "DBF"}) {
    SCOPED_TRACE(name);
    boxes.Clear();
    EXPECT_FALSE(tl::FiSaveAs(WinZiel(name)));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Information");
    EXPECT_EQ(boxes.Boxes()[0].text, "Fehler 10701: Unzulässiges Dateiformat!"_a);
  }
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), 0u);
}

TEST_F(FiSaveAsTest, TargetFolderThatIsAFileFails) {
  WriteNative(dir.path() + "/ZIEL/ordner", "eine Datei");
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("ordner\\Neu.dbf")));
  EXPECT_EQ(ReadNative(dir.path() + "/ZIEL/ordner"), "eine Datei");
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), 1u);
  EXPECT_TRUE(boxes.Boxes().empty());  // the caller reports the failed save
}

TEST_F(FiSaveAsTest, TheOpenFileUnderAnotherCaseIsRefusedAndStaysIntact) {
  EXPECT_FALSE(tl::FiSaveAs(Win(dir.path()) + "\\data\\FALL.DBF"));
  EXPECT_EQ(ReadNative(Data("fall.dbf")), "Tabelle");
  EXPECT_EQ(ReadNative(Data("fall.dbt")), "Memo");
  EXPECT_EQ(ReadNative(Data("fall.ini")), "[Data]\r\nDetails=1\r\n");
  EXPECT_EQ(Entries(dir.path() + "/DATA"), 3u);
}

TEST_F(FiSaveAsTest, AFailedCompanionMakesTheSaveFail) {
  // A folder stands where the memo file's copy must go.
  std::filesystem::create_directory(Ziel("Neu.dbt"));
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("Neu.dbf")));
  EXPECT_FALSE(NativeExists(Ziel("Neu.ini")));
}

TEST_F(FiSaveAsTest, WithoutAnOpenClaimFileNothingIsSaved) {
  app->path.clear();
  app->file.clear();
  EXPECT_FALSE(tl::FiSaveAs(WinZiel("Neu.dbf")));
  EXPECT_EQ(Entries(dir.path() + "/ZIEL"), 0u);
}

}  // namespace
