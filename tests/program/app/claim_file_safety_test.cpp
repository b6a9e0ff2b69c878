// No claim file is overwritten or changed without a word: a save under a
// name the clerk typed asks before it writes over an existing file (its
// extension added, in any letter case), Öffnen finds a name typed as a save
// names it, and a claim file that is damaged or lacks a field of the claim
// layout is refused at its opening, naming what is wrong, and stays byte for
// byte as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bookings_fixture.h"
#include "platform/dbf/table_ops.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/calc/claim_layout.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using rt::Date;

class ClaimFileSafetyTest : public BookingsWindowTest {
 protected:
  void TearDown() override {
    platform::dbf::Areas().CloseAll();
    BookingsWindowTest::TearDown();
  }
  // The record count in a table file's header.
  static unsigned Count(const std::string& bytes) {
    return static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
  }
  static std::string Question(const std::string& name) {
    return "Die Datei " + name + " existiert bereits. Soll sie überschrieben werden?"_a;
  }
};

// The save cases: the name typed with or without ".dbf", an existing claim
// file of that name (also in another letter case) or none, "Ja" or "Nein"
// to the question; through "Speichern unter" and through "Ja" to the save
// question when a new claim file is closed. "Nein" gives the dialog back,
// and its cancel leaves the existing file and the new one as they were.
TEST_F(ClaimFileSafetyTest, ASaveUnderATypedNameAsksBeforeItOverwrites) {
  struct Case {
    const char* typed;
    const char* existing;  // the claim file on disk; empty: none
    BoxReply answer;       // to the question, where it comes
  };
  const Case cases[] = {
      {"Akte Meier", "Akte Meier.dbf", BoxReply::Yes},     {"Akte Meier", "Akte Meier.dbf", BoxReply::No},
      {"Akte Meier", "AKTE MEIER.DBF", BoxReply::Yes},     {"Akte Meier", "akte meier.dbf", BoxReply::No},
      {"Akte Meier.dbf", "Akte Meier.dbf", BoxReply::Yes}, {"Akte Meier.dbf", "AKTE MEIER.DBF", BoxReply::No},
      {"akte meier.DBF", "Akte Meier.dbf", BoxReply::No},  {"Akte Meier", "", BoxReply::Yes},
      {"Akte Meier.dbf", "", BoxReply::Yes},
  };
  for (const bool byClosing : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(byClosing ? "closing: " : "Speichern unter: ") + c.typed + " over " + c.existing +
                   (c.answer == BoxReply::Yes ? " Ja" : " Nein"));
      const bool exists = *c.existing != '\0';
      if (exists) MakeClaimFile(c.existing, {{Date::FromYmd(2024, 1, 15), "HF", "Hauptforderung 500,00"}});
      const std::string before = exists ? ReadFile(c.existing) : std::string();
      app->saveDa = false;
      DTATABAUTOR& window = NewClaimFile();
      const std::string copy = rt::AppText("PATH") + rt::AppText("FILE");
      boxes.Clear();
      const std::size_t requests = files.Requests().size();
      files.Answer({Folder() + "\\" + c.typed, false});
      if (byClosing) boxes.Answer(BoxReply::Yes);  // "Möchten Sie die Datei speichern?"
      if (exists) boxes.Answer(c.answer);
      if (byClosing) {
        window.send("PSHCLOSE");
      } else {
        Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
      }
      Pump();

      std::vector<std::string> texts;
      for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
      const auto asked = std::find(texts.begin(), texts.end(), Question(c.existing));
      EXPECT_EQ(asked != texts.end(), exists) << (texts.empty() ? "" : texts.back());
      if (asked != texts.end()) {
        const auto& box = boxes.Boxes()[static_cast<std::size_t>(asked - texts.begin())];
        EXPECT_EQ(box.caption, "Datei speichern unter ...");
        EXPECT_EQ(box.style & gui::kBoxButtonMask, gui::kBoxYesNo);
        // Enter keeps the file: "Nein" is the default.
        EXPECT_EQ(box.style & gui::kBoxDefaultMask, gui::kBoxDefaultButton2);
      }
      const bool saved = !exists || c.answer == BoxReply::Yes;
      // "Nein" shows the dialog again, in the same folder with the name as
      // the save would write it; its script is empty: cancelled.
      EXPECT_EQ(files.Requests().size(), requests + (saved ? 1 : 2));
      if (!saved && files.Requests().size() == requests + 2) {
        const auto& again = files.Requests().back();
        EXPECT_EQ(rt::Upper(again.initialName), rt::Upper(platform::gui::WithDefaultExtension(c.typed, "DBF")));
        EXPECT_EQ(again.initialFolder, Folder() + "\\");
      }
      EXPECT_EQ(app->saveDa, saved);
      std::vector<std::string> onDisk;
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        if (rt::Upper(entry.path().filename().string()) == "AKTE MEIER.DBF") onDisk.push_back(entry.path().filename());
      // One file of that name, in the case it had.
      ASSERT_EQ(onDisk.size(), 1u);
      if (exists) {
        EXPECT_EQ(onDisk[0], c.existing);
      }
      if (saved) {
        // The new claim file's table (no posting) is what the name holds.
        EXPECT_EQ(Count(ReadFile(onDisk[0])), 0u);
      } else {
        EXPECT_EQ(ReadFile(onDisk[0]), before);
        // The clerk's new claim file is kept: still open, also when the
        // save was asked for by closing its window.
        EXPECT_TRUE(platform::os::FileExists(copy));
        EXPECT_EQ(Window(), &window);
      }
      if (DTATABAUTOR* open = Window()) {
        if (!app->saveDa) boxes.Answer(BoxReply::No);  // closed unsaved after all
        open->send("PSHCLOSE");
        Pump();
      }
      ASSERT_EQ(Window(), nullptr);
      std::vector<std::filesystem::path> made;
      for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        if (rt::Upper(entry.path().filename().string()).rfind("AKTE MEIER.", 0) == 0) made.push_back(entry.path());
      for (const auto& path : made) std::filesystem::remove(path);
    }
  }
}

// Öffnen with a name typed as a save names it (without extension, in
// another letter case) opens the claim file the save wrote.
TEST_F(ClaimFileSafetyTest, OpenFindsANameTypedWithoutExtension) {
  MakeClaimFile("Akte_Meier.dbf", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"}});
  for (const char* typed : {"Akte_Meier", "akte_meier", "AKTE_MEIER.DBF"}) {
    SCOPED_TRACE(typed);
    boxes.Clear();
    DTATABAUTOR* window = Open(typed);
    ASSERT_NE(window, nullptr) << LastBox();
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
    EXPECT_EQ(window->Server()->RecCount(), 1u);
    window->send("PSHCLOSE");
    Pump();
    ASSERT_EQ(Window(), nullptr);
  }
}

// A claim file cut inside its last record, one that lacks the field
// BBETRAG, and a table of another program's layout: each is refused when
// it is opened, with one box that names the file and what is wrong, gets no
// window, and keeps its bytes.
TEST_F(ClaimFileSafetyTest, ADamagedOrIncompleteClaimFileIsRefusedAndKeptAsItIs) {
  MakeClaimFile("CUT.DBF", {{Date::FromYmd(2024, 1, 15), "HF", "Rechnung"},
                            {Date::FromYmd(2024, 2, 1), "KFB", "Kosten"},
                            {Date::FromYmd(2024, 3, 1), "ZS", "Zahlung"}});
  std::string cut = ReadFile("CUT.DBF");
  cut.resize(cut.size() - 40);  // the end of the payment's record
  WriteFile("CUT.DBF", cut);

  platform::dbf::Structure lacking = quorvell::ClaimFileStructure();
  std::erase_if(lacking, [](const platform::dbf::FieldDef& field) { return field.name == "BBETRAG"; });
  platform::dbf::CreateTable(Folder() + "\\KAPUTT2.DBF", lacking);
  const std::string incomplete = ReadFile("KAPUTT2.DBF");
  platform::dbf::CreateTable(Folder() + "\\FREMD.DBF", {{"NAME", 'C', 30, 0}, {"ORT", 'C', 20, 0}});
  const std::string foreign = ReadFile("FREMD.DBF");

  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  const Case cases[] = {
      {"CUT.DBF", cut, "Datei beschädigt: "_a + NativePath("CUT.DBF") + " (Datei kürzer als ihre 3 Datensätze)"_a},
      {"KAPUTT2.DBF", incomplete, "Der Forderungsdatei fehlt das Feld BBETRAG."},
      {"FREMD.DBF", foreign, "Die Datei FREMD.DBF ist keine Forderungsdatei."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.Clear();
    // Datei -> Öffnen from the menu: the refusal is the one box.
    files.Answer({Folder() + "\\" + c.name, false});
    Command(quorvell::IDM_MENDATA_WD_DATEI_OEFFNEN_ID);
    EXPECT_EQ(Window(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Datei öffnen"_a);
    EXPECT_EQ(LastBox(), "Kann die Datei "_a + NativePath(c.name) + " nicht öffnen.\r\n\r\n"_a + c.reason);
    EXPECT_EQ(ReadFile(c.name), c.bytes);
    EXPECT_EQ(rt::AppText("FILE"), "");
    // Nothing beside it either: no index, no side ini.
    const std::string stem = std::string(c.name).substr(0, std::string(c.name).size() - 4);
    for (const char* extension : {".ntx", ".ini", ".NTX", ".INI"})
      EXPECT_FALSE(std::filesystem::exists(NativePath(stem + extension))) << extension;
  }
}

}  // namespace
}  // namespace qvtest_app
