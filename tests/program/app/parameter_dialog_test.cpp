// The calculation-parameter dialog over a claim file with postings: what it
// reads from the side ini and the claim file, the checks of the date, what
// "Weiter" writes and leaves in its record, giving up, and the window
// commands it refuses.

#include "program/app/parameter_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "library/util/ini_file.h"
#include "platform/data/db_server.h"
#include "platform/dbf/work_areas.h"
#include "platform/runtime/date.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "tests/program/app/app_fixture.h"

namespace qvtest_app {
namespace {

namespace q = quorvell;
using rt::Date;

const char kIniName[] = "AKTE.ini";

class ParameterDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->SETGLOBALS();
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/FGGEN.QVD", NativePath("AKTE.QVD"));
    app->oIniData = std::make_shared<tessaral::IniFile>(Folder() + "\\" + kIniName);
  }
  void TearDown() override {
    platform::dbf::Areas().CloseAll();
    AppTest::TearDown();
  }

  // The claim file's postings, in date order, open as "Sy_Fggen".
  void Postings(std::initializer_list<Date> dates) {
    {
      platform::data::DBSERVER server{rt::Value(Folder() + "\\AKTE.QVD")};
      for (const Date& date : dates) {
        ASSERT_TRUE(server.Append());
        server.FieldPut(rt::Value(rt::Symbol("BART")), rt::Value("HF"));
        server.FieldPut(rt::Value(rt::Symbol("BDATUM")), rt::Value(date));
        ASSERT_TRUE(server.Commit());
      }
      server.Close();
    }
    platform::dbf::UseOptions use;
    use.alias = "Sy_Fggen";
    use.newArea = true;
    ASSERT_TRUE(platform::dbf::Areas().Use(Folder() + "\\AKTE.QVD", use));
  }
  void Ini(const char* key, const char* value) { app->oIniData->WPPS("Data", key, value); }
  std::string IniText() const { return ReadFile(kIniName); }

  std::shared_ptr<q::DLGFORDGPARAM> Open() {
    auto dialog = std::dynamic_pointer_cast<q::DLGFORDGPARAM>(rt::ClassRegistry::Create("DLGFORDGPARAM", {}));
    EXPECT_NE(dialog, nullptr);
    dialog->gui::Window::Show(gui::SW_SHOWNORMAL);  // shown without its modal loop
    Pump();
    return dialog;
  }
  // Types the date and presses "Weiter".
  void Weiter(q::DLGFORDGPARAM& dialog, const std::string& date) {
    dialog.oDCSLEBERDATUM->SetTextValue(date);
    dialog.oCCPSHWEITER->Click();
  }

  static Date D(int day, int month, int year) { return Date::FromYmd(year, month, day); }
};

TEST_F(ParameterDialogTest, OpensWithTheStoredSettingsAndTheLatestPostingDate) {
  Postings({D(15, 1, 2024), D(1, 3, 2024)});
  Ini("GlobaleAusgabemethode", "2");
  Ini("GlobaleZinsmethode", "3");
  Ini("GlobaleVerrechnungsart", "1");
  Ini("Details", "1");
  app->oIniData->WPPS("Forderungsbezeichnung", "InternesAz", "Az 12/24");
  auto dialog = Open();
  EXPECT_EQ(dialog->Caption(), "Globale Forderungsparameter für diese Datei"_a);
  EXPECT_EQ(dialog->Icon(), app->icoApp.AsObject());
  EXPECT_TRUE(dialog->IsModal());
  EXPECT_FALSE(dialog->LOK_);
  EXPECT_EQ(dialog->oDCCMBAUSGABE->CurrentItemNo(), 2);
  EXPECT_EQ(dialog->oDCCMBZINSMETH->TextValue(), "Echt/365");
  EXPECT_EQ(dialog->oDCCMBVERREART->TextValue(), "§ 367 BGB"_a);
  EXPECT_TRUE(dialog->oDCCHECKBOXDETAILS->Checked());
  EXPECT_FALSE(dialog->oDCCHECKBOXDATEI->IsVisible());
  EXPECT_EQ(dialog->oDCSLEINTERNESAZ->TextValue(), "Az 12/24");
  EXPECT_EQ(dialog->oDCSLEBERDATUM->TextValue(), "01.03.2024");
  EXPECT_EQ(dialog->DFBDATUM_, D(1, 3, 2024));
  EXPECT_EQ(dialog->oDCSLEBERDATUM->TextLimit(), 10);
  EXPECT_EQ(dialog->oDCSLEINTERNESAZ->TextLimit(), 40);
  EXPECT_EQ(dialog->oDCSLEBERDATUM->GetHyperLabel().HelpContext(), "IDH_BisDatum");
  EXPECT_EQ(dialog->oDCCMBAUSGABE->GetHyperLabel().HelpContext(), "IDC_Ausgabe");
  // The position-to-code methods, by name.
  EXPECT_EQ(dialog->send("__NTONAUSG", {rt::Value(3)}).AsInteger(), 3);
  EXPECT_EQ(dialog->send("__NTONZMETH", {rt::Value(9)}).AsInteger(), 0);
  EXPECT_EQ(dialog->send("__NTONVART", {rt::Value(3)}).AsInteger(), 2);
  dialog->Destroy();
}

TEST_F(ParameterDialogTest, StoredCodesPreselectAndWeiterWritesWhatIsSelected) {
  struct Case {
    const char* name;
    const char* medium;  // null: the key is absent
    const char* details;
    int mediumItem;
    int written;
    bool checked;
  };
  const Case cases[] = {
      {"absent", nullptr, nullptr, 1, 1, false},
      {"stored 0", "0", "0", 1, 1, false},
      {"stored 3", "3", "1", 3, 3, true},
      {"stored 7", "7", "0", 0, 1, false},  // no item; "Weiter" takes the first row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(NativePath(kIniName));
    if (c.medium != nullptr) Ini("GlobaleAusgabemethode", c.medium);
    if (c.details != nullptr) Ini("Details", c.details);
    if (platform::dbf::Areas().Find("Sy_Fggen") == nullptr) Postings({D(1, 3, 2024)});
    auto dialog = Open();
    EXPECT_EQ(dialog->oDCCMBAUSGABE->CurrentItemNo(), c.mediumItem);
    EXPECT_EQ(dialog->oDCCHECKBOXDETAILS->Checked(), c.checked);
    // Absent day-count and allocation keys preselect code 0.
    EXPECT_EQ(dialog->oDCCMBZINSMETH->CurrentItemNo(), 1);
    EXPECT_EQ(dialog->oDCCMBVERREART->CurrentItemNo(), 1);
    Weiter(*dialog, "02.03.2024");
    EXPECT_TRUE(dialog->LOK_);
    EXPECT_EQ(dialog->NGAUSGABE_, c.written);
    EXPECT_EQ(app->oIniData->GPPI("Data", "GlobaleAusgabemethode"), static_cast<std::uint32_t>(c.written));
    EXPECT_EQ(app->oIniData->GPPS("Data", "Details"), c.checked ? "1" : "0");
    EXPECT_EQ(app->oIniData->GPPS("Data", "GlobaleZinsmethode"), "0");
    EXPECT_EQ(app->oIniData->GPPS("Data", "GlobaleVerrechnungsart"), "0");
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(ParameterDialogTest, WeiterFillsTheRecordOfResults) {
  Postings({D(1, 3, 2024)});
  auto dialog = Open();
  dialog->oDCCMBAUSGABE->SetCurrentItemNo(2);
  dialog->oDCCMBZINSMETH->SetCurrentItemNo(4);
  dialog->oDCCMBVERREART->SetCurrentItemNo(2);
  dialog->oDCCHECKBOXDETAILS->SetChecked(true);
  dialog->oDCSLEINTERNESAZ->SetTextValue("  Akte 7  ");
  Weiter(*dialog, "04.03.2024");
  EXPECT_TRUE(dialog->IsDestroyed());
  EXPECT_TRUE(dialog->get("_LOK")->AsLogical());
  EXPECT_EQ(dialog->NGAUSGABE_, 2);
  EXPECT_TRUE(dialog->LGDETAILS_);
  EXPECT_TRUE(dialog->LGFILE_);
  EXPECT_EQ(dialog->NGZINSMETH_, 3);
  EXPECT_EQ(dialog->CGZINSMETH_, "Echt/365");
  EXPECT_EQ(dialog->NGVERREART_, 1);
  EXPECT_EQ(dialog->CGVERREART_, "§ 367 BGB"_a);
  EXPECT_EQ(dialog->CINTERNESAZ_, "  Akte 7  ");  // blanks kept
  EXPECT_EQ(dialog->DFBDATUM_, D(4, 3, 2024));
  // The reference and the date are never written.
  EXPECT_EQ(IniText().find("Akte"), std::string::npos);
  EXPECT_EQ(IniText().find("2024"), std::string::npos);
  EXPECT_EQ(app->oIniData->GPPS("Data", "GlobaleZinsmethode"), "3");
}

TEST_F(ParameterDialogTest, TheDateChecks) {
  Postings({D(1, 3, 2024)});
  clock_.Set(rt::LocalTime{D(29, 2, 2024), 9, 0, 0, 0});
  const std::string giveUp = "Möchten Sie die Berechnung abbrechen?"_a;
  struct Case {
    const char* date;
    bool accepted;
    std::string message;  // of the failed check
  };
  const Case cases[] = {
      // The edit's mask keeps the points in place: a date left unfinished.
      {"01.03.    ", false, "Kein zulässiges Datum."_a},
      {"31.02.2024", false, "Kein zulässiges Datum."_a},
      {"29.02.2024", false, "Das Berechnungsdatum darf nicht kleiner als das letzte Buchungsdatum sein!"},
      {"01.03.2024", true, ""},  // the latest posting date itself
      {"28.02.2025", true, ""},  // today plus one year: 29.02 becomes 28.02
      {"01.03.2025", false, "Das Berechnungsdatum darf nicht größer als heute plus ein Jahr sein!"_a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    boxes.Clear();
    std::filesystem::remove(NativePath(kIniName));
    auto dialog = Open();
    if (!c.accepted) {
      boxes.Answer(gui::BoxReply::Ok);  // the message of the failed check
      boxes.Answer(gui::BoxReply::No);  // do not give up
    }
    dialog->oCCPSHWEITER->SetFocus();
    Weiter(*dialog, c.date);
    EXPECT_EQ(dialog->LOK_, c.accepted);
    EXPECT_EQ(dialog->IsDestroyed(), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(boxes.Boxes().empty());
      EXPECT_EQ(dialog->DFBDATUM_, rt::CToD(c.date));
      continue;
    }
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text.substr(0, c.message.size()), c.message);
    EXPECT_EQ(boxes.Boxes()[1].caption, "Globale Forderungsparameter unvollständig:"_a);
    EXPECT_EQ(boxes.Boxes()[1].text, giveUp);
    // No: the dialog stays for correction, the ini untouched.
    EXPECT_EQ(dialog->oDCSLEBERDATUM->TextValue(), c.date);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), dialog->oDCSLEBERDATUM->Handle());
    EXPECT_EQ(dialog->oDCSLEBERDATUM->GetSelection(),
              (gui::Edit::Selection{0, static_cast<int>(dialog->oDCSLEBERDATUM->TextValue().size())}));
    EXPECT_FALSE(std::filesystem::exists(NativePath(kIniName)));
    // Yes to the question: given up.
    boxes.Answer(gui::BoxReply::Ok);
    boxes.Answer(gui::BoxReply::Yes);
    dialog->PSHWEITER();
    EXPECT_TRUE(dialog->IsDestroyed());
    EXPECT_FALSE(dialog->LOK_);
    EXPECT_FALSE(std::filesystem::exists(NativePath(kIniName)));
  }
}

TEST_F(ParameterDialogTest, HeuteAndAClaimFileWithoutPostings) {
  Postings({});
  auto dialog = Open();
  EXPECT_TRUE(dialog->DFBDATUM_.IsEmpty());
  EXPECT_EQ(dialog->oDCSLEBERDATUM->TextValue(), "  .  .    ");
  dialog->oCCPSHHEUTE->Click();
  EXPECT_EQ(dialog->oDCSLEBERDATUM->TextValue(), "05.03.2024");  // the clock's today
  dialog->oCCPSHWEITER->Click();
  EXPECT_TRUE(dialog->LOK_);
  EXPECT_EQ(dialog->DFBDATUM_, D(5, 3, 2024));
}

TEST_F(ParameterDialogTest, AbbrechenAsksAndOnlyYesGivesUp) {
  Postings({D(1, 3, 2024)});
  auto dialog = Open();
  boxes.Answer(gui::BoxReply::No);
  dialog->oCCPSHABBRUCH->Click();
  EXPECT_FALSE(dialog->IsDestroyed());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Forderungsparameter");
  EXPECT_EQ(boxes.Boxes()[0].text, "Möchten Sie die Berechnung wirklich abbrechen?"_a);
  EXPECT_EQ(boxes.Boxes()[0].style & gui::kBoxButtonMask, gui::kBoxYesNo);
  boxes.Answer(gui::BoxReply::Yes);
  dialog->oCCPSHABBRUCH->Click();
  EXPECT_TRUE(dialog->IsDestroyed());
  EXPECT_FALSE(dialog->get("_LOK")->AsLogical());
  EXPECT_FALSE(std::filesystem::exists(NativePath(kIniName)));
}

// With a date that names no day in the focused date edit, the window
// commands get their notice and nothing else, and "Abbrechen" clicked with
// the mouse (which takes the focus from the edit) asks its question, never
// the date's check: cancelling always cancels.
TEST_F(ParameterDialogTest, AnImpossibleDateNeverHoldsUpCancelling) {
  Postings({D(1, 3, 2024)});
  auto dialog = Open();
  dialog->Handle()->activateWindow();
  QWidget* line = dialog->oDCSLEBERDATUM->Handle();
  line->setFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), line);
  QTest::keyClick(line, Qt::Key_Home);
  QTest::keyClicks(line, "31022024");
  ASSERT_EQ(dialog->oDCSLEBERDATUM->TextValue(), "31.02.2024");

  QTest::keyClick(line, Qt::Key_Escape);
  dialog->Handle()->close();  // the close box
  Pump();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.caption, "Benutzerhinweis");
  EXPECT_FALSE(dialog->IsDestroyed());

  boxes.Clear();
  boxes.Answer(gui::BoxReply::Yes);
  QTest::mouseClick(dialog->oCCPSHABBRUCH->Handle(), Qt::LeftButton);
  Pump();
  ASSERT_EQ(boxes.Boxes().size(), 1u) << boxes.Boxes().back().text;
  EXPECT_EQ(boxes.Boxes()[0].text, "Möchten Sie die Berechnung wirklich abbrechen?"_a);
  EXPECT_TRUE(dialog->IsDestroyed());
  EXPECT_FALSE(dialog->LOK_);
  EXPECT_FALSE(std::filesystem::exists(NativePath(kIniName)));
}

// Tab walks every control of the dialog in the order of its form, the
// output medium and "Details:" among them (their texts give them no
// mnemonic), and Shift+Tab walks back: a PDF without details is chosen,
// and the calculation started, without a mouse.
TEST_F(ParameterDialogTest, TabReachesEveryControlAndTheKeyboardChoosesOutputAndDetails) {
  Postings({D(1, 3, 2024)});
  Ini("Details", "1");
  auto dialog = Open();
  dialog->Handle()->activateWindow();
  Pump();
  QWidget* start = dialog->oDCSLEBERDATUM->Handle();
  ASSERT_EQ(QApplication::focusWidget(), start);
  const std::vector<QWidget*> cycle = {dialog->oDCCMBZINSMETH->Handle(), dialog->oDCCMBVERREART->Handle(),
                                       dialog->oCCPSHHEUTE->Handle(),    dialog->oDCCMBAUSGABE->Handle(),
                                       dialog->oDCCHECKBOXDETAILS->Handle(), dialog->oCCPSHWEITER->Handle(),
                                       dialog->oCCPSHABBRUCH->Handle(),  dialog->oDCSLEINTERNESAZ->Handle(),
                                       start};
  // The controls the key reaches, until it is back at the date.
  const auto walk = [start](Qt::Key key) {
    std::vector<QWidget*> reached;
    for (std::size_t i = 0; i < 12; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key);
      Pump();
      reached.push_back(QApplication::focusWidget());
      if (reached.back() == start) break;
    }
    return reached;
  };
  EXPECT_EQ(walk(Qt::Key_Tab), cycle);
  std::vector<QWidget*> back(cycle.rbegin() + 1, cycle.rend());
  back.push_back(start);
  EXPECT_EQ(walk(Qt::Key_Backtab), back);

  // Tab to the output medium, Down to PDF; Tab to "Details:", Space clears
  // it; Tab to "Weiter", Space presses it.
  for (int i = 0; i < 4; ++i) Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog->oDCCMBAUSGABE->Handle());
  Key(Qt::Key_Down);
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog->oDCCHECKBOXDETAILS->Handle());
  Key(Qt::Key_Space);
  Key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), dialog->oCCPSHWEITER->Handle());
  Key(Qt::Key_Space);
  EXPECT_TRUE(dialog->LOK_) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().text);
  EXPECT_EQ(dialog->NGAUSGABE_, 2);
  EXPECT_FALSE(dialog->LGDETAILS_);
}

// Alt+B, the mnemonic of "&Berech.-Datum:", from any control of the dialog
// puts the focus into the date: the date typed there is the calculation
// date, and the internal reference stays as it was.
TEST_F(ParameterDialogTest, AltBTakesTheTypedDateIntoTheCalculationDate) {
  Postings({D(1, 3, 2024)});
  auto dialog = Open();
  dialog->Handle()->activateWindow();
  Pump();
  for (QWidget* from : {dialog->oDCCMBAUSGABE->Handle(), dialog->oDCSLEINTERNESAZ->Handle(),
                        dialog->oCCPSHWEITER->Handle()}) {
    from->setFocus(Qt::TabFocusReason);
    Pump();
    Key(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), dialog->oDCSLEBERDATUM->Handle());
  }
  // The date field emptied, the focus in the reference: Alt+B, then typing.
  dialog->oDCSLEBERDATUM->SetTextValue("");
  dialog->oDCSLEINTERNESAZ->Handle()->setFocus(Qt::TabFocusReason);
  Pump();
  Key(Qt::Key_B, Qt::AltModifier);
  QTest::keyClicks(QApplication::focusWidget(), "31.12.2024");
  Pump();
  dialog->oCCPSHWEITER->Click();
  EXPECT_TRUE(dialog->LOK_) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().text);
  EXPECT_EQ(dialog->DFBDATUM_, D(31, 12, 2024));
  EXPECT_EQ(dialog->CINTERNESAZ_, "");
}

TEST_F(ParameterDialogTest, EscAltF4AndTheCloseBoxNeverEndTheDialog) {
  Postings({D(1, 3, 2024)});
  auto dialog = Open();
  QWidget* focus = dialog->Handle()->focusWidget() != nullptr ? dialog->Handle()->focusWidget() : dialog->Handle();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(focus, &esc);
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QApplication::sendEvent(focus, &altF4);
  dialog->Handle()->close();  // the close box
  Pump();
  EXPECT_FALSE(dialog->IsDestroyed());
  EXPECT_TRUE(dialog->IsVisible());
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  for (const auto& box : boxes.Boxes()) {
    EXPECT_EQ(box.caption, "Benutzerhinweis");
    EXPECT_EQ(box.text, "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a);
  }
  EXPECT_FALSE(dialog->LOK_);
  dialog->Destroy();
}

}  // namespace
}  // namespace qvtest_app
