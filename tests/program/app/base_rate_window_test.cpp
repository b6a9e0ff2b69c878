// The base-rate window over a copy of the shipped base-rate table, opened by
// the shell's menu command: its construction and order, the edit and
// browse states, the check of the valid-from date, adding and deleting,
// the refused commands and the record commands on a tab switch.

#include "program/app/base_rate_window.h"

#include <filesystem>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "app_fixture.h"
#include "library/shell/menu_functions.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/event.h"
#include "platform/gui/menu.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/date.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/win_shell.h"
#include "program/calc/table_servers.h"
#include "platform/dbf/work_areas.h"
#include "tests/support/env.h"
#include "tests/support/other_station.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;
using quorvell::DTATABBZSATZ;
using quorvell::WINSHELL;

class BaseRateWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
    for (const char* name : {"bzins.qvd", "bzins.dbt"})
      std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/" + name, NativePath(name));
    std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/FGGEN.QVD", NativePath("FGGEN.QVD"));
    app->SETGLOBALS();
    quorvell::RegisterShellWindow();
    quorvell::RegisterCalcTableServers();
    shell = std::make_shared<WINSHELL>(app.get());
    Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
    window = dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
    ASSERT_NE(window, nullptr);
    shell->SetChild(window);
  }
  void TearDown() override {
    if (shell && !shell->IsDestroyed()) shell->Destroy();
    shell.reset();
    AppTest::TearDown();
  }

  void Command(int id) {
    gui::Event event{gui::WM_COMMAND, static_cast<std::uintptr_t>(id)};
    event.menu = shell->Menu().get();
    shell->MenuCommand(event);
  }
  // What the user types into an edit.
  static void Type(gui::Edit& edit, const std::string& text) {
    edit.SetCaption(text);
    edit.SetModified(true);
  }
  std::string Status() const { return shell->StatusBar()->ControlText(); }
  bool MenuOn(const char* name) const { return tessaral::MenuIsEnabled(*shell->Menu(), rt::Symbol(name)); }
  std::string LastBox() const { return boxes.Boxes().empty() ? "" : boxes.Boxes().back().text; }
  rt::Value Field(const char* name) const { return window->Server()->FieldGet(rt::Value(rt::Symbol(name))); }
  gui::DATABROWSER& Browser() const { return *window->oTABBZSATZBROWSE->browser; }
  // The rate of the window's record as the base-rate table holds it.
  double StoredRate() const {
    platform::dbf::WorkAreas areas;
    platform::dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Folder() + "\\bzins.qvd", options));
    areas.CurrentArea().GoTo(window->Server()->RecNo());
    return areas.CurrentArea().FieldGet("BZSATZ").AsNumber();
  }

  std::unique_ptr<qvtest::ScopedEnv> cache_;
  std::shared_ptr<WINSHELL> shell;
  DTATABBZSATZ* window = nullptr;
};

TEST_F(BaseRateWindowTest, OpensBrowsingInValidFromOrderAndOnlyOnce) {
  EXPECT_EQ(window->Caption(), "Basiszinssätze-Fenster von Quorvell"_a);
  EXPECT_TRUE(window->ReadOnly());
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), rt::Symbol("TABBZSATZBROWSE"));
  EXPECT_EQ(window->oDCTABCONTROL->TabCaption(rt::Symbol("TABBZSATZFORM")), "&2 Formular");
  EXPECT_EQ(window->oDCTABCONTROL->TipText(rt::Symbol("TABBZSATZBROWSE")), "Basiszinssätze Browser"_a);
  ASSERT_GT(Browser().RowCount(), 2);
  ASSERT_EQ(Browser().ColumnCount(), 2);
  EXPECT_EQ(Browser().GetColumn(1)->Caption(), "von Datum");
  // Ascending valid-from dates, and the window starts on the first.
  for (int row = 2; row <= Browser().RowCount(); ++row)
    EXPECT_LT(rt::CToD(Browser().CellText(row - 1, 1)), rt::CToD(Browser().CellText(row, 1))) << row;
  EXPECT_EQ(Status(), "Dateianfang");
  EXPECT_TRUE(MenuOn("GOTOP"));
  EXPECT_TRUE(MenuOn("PSHDELETE"));

  window->GoBottom();
  EXPECT_EQ(Status(), "Dateiende");

  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  EXPECT_EQ(LastBox(), "Es gibt bereits ein Dateneingabefenster!");
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 1);
}

// Asked for again while a claim window stands before it, the base-rate
// window says it exists and comes to the front.
TEST_F(BaseRateWindowTest, AskedForAgainItComesToTheFront) {
  auto* area = shell->Handle()->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  Command(quorvell::IDM_MENDATA_WD_DATEI_NEU_ID);
  ASSERT_EQ(shell->CountChild(rt::Symbol("DTATABAUTOR")), 1);
  ASSERT_NE(area->activeSubWindow(), window->Handle());

  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  EXPECT_EQ(LastBox(), "Es gibt bereits ein Dateneingabefenster!");
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 1);
  EXPECT_EQ(area->activeSubWindow(), window->Handle());
}

// "&Neu" edits a new record; "Speichern" refuses an empty date and stays in
// edit mode with nothing stored; with a date it stores the new record and
// returns to browsing.
TEST_F(BaseRateWindowTest, NewRecordIsEditedUntilItsDateIsValid) {
  const int rows = Browser().RowCount();
  window->PSHADD();
  EXPECT_TRUE(window->LNEU_);
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), rt::Symbol("TABBZSATZFORM"));
  EXPECT_EQ(window->Caption(), "Datensatz in Bearbeitung...");
  EXPECT_EQ(window->oCCPSHEDIT->Caption(), "Speichern");
  EXPECT_FALSE(window->oCCPSHCLOSE->IsEnabled());
  EXPECT_FALSE(window->oCCPSHADD->IsEnabled());
  EXPECT_TRUE(window->Modal());
  EXPECT_FALSE(MenuOn("GOTOP"));
  EXPECT_TRUE(MenuOn("HILFE"));

  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "2,5");
  window->PSHEDIT();
  const std::string expected = "HINWEIS ZUM BASISZINSDATUM VON:\r\nKein zulässiges Datum.\r\nEingabe lautet:"_a;
  EXPECT_EQ(LastBox().substr(0, expected.size()), expected);
  EXPECT_EQ(Status(), LastBox());
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_DOUBLE_EQ(window->EditedField(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 2.5);
  EXPECT_EQ(static_cast<int>(window->Server()->RecCount()), rows);

  Type(*window->oTABBZSATZFORM->oDCBZVON, "01.07.2031");
  window->PSHEDIT();
  EXPECT_TRUE(window->ReadOnly());
  EXPECT_EQ(window->Caption(), "Basiszinssätze-Fenster von Quorvell"_a);
  EXPECT_EQ(window->oCCPSHEDIT->Caption(), "B&earbeiten");
  EXPECT_TRUE(window->oCCPSHCLOSE->IsEnabled());
  EXPECT_FALSE(window->Modal());
  EXPECT_TRUE(MenuOn("GOTOP"));
  EXPECT_EQ(Field("BZVON").AsDate(), rt::Date::FromYmd(2031, 7, 1));
  EXPECT_EQ(Browser().RowCount(), rows + 1);
}

// A rate is read as the posting's amount is: "3.62" typed with the
// keypad's decimal key is 3,62; "3,625" gets the hint at the save, which
// stores nothing; read back from the base-rate table.
TEST_F(BaseRateWindowTest, ATypedRateIsStoredAsTypedOrRefusedWithAHint) {
  window->PSHEDIT();
  ASSERT_FALSE(window->ReadOnly());
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "3.62");
  window->PSHEDIT();
  EXPECT_TRUE(window->ReadOnly()) << LastBox();
  EXPECT_DOUBLE_EQ(StoredRate(), 3.62);

  window->PSHEDIT();
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "3,625");
  boxes.Clear();
  window->PSHEDIT();
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(LastBox(), "Keine zulässige Zahl: 3,625\r\nDie Zahl hat höchstens 2 Stellen nach dem Komma.\r\n"_a +
                           "Beispiel: 123,56");
  EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), "3,625");
  EXPECT_DOUBLE_EQ(StoredRate(), 3.62);
}

// Rates typed key by key into the Basiszins field (N 6.2: three places
// before the comma), then saved: every character typed stays in the edit;
// the rate is stored as typed, or the save is refused with a hint that
// quotes what was typed, and nothing is stored. An emptied rate is refused.
TEST_F(BaseRateWindowTest, EveryTypedRateIsKeptAsTypedAndStoredOrRefused) {
  const std::string wide = "\r\nDie Zahl hat höchstens 3 Stellen vor dem Komma.\r\nBeispiel: 123,56"_a;
  struct Case {
    const char* typed;
    double stored;        // stored as
    std::string refusal;  // or refused: the hint
  };
  const Case cases[] = {
      {"3.62", 3.62, ""},
      {"123,45", 123.45, ""},
      {"-0,88", -0.88, ""},
      {"0", 0.0, ""},
      {"1000.50", 0, "Keine zulässige Zahl: 1000.50"_a + wide},
      {"1234", 0, "Keine zulässige Zahl: 1234"_a + wide},
      {"1.000,50", 0, "Keine zulässige Zahl: 1.000,50"_a + wide},
      {"", 0,
       "HINWEIS ZUM BASISZINSSATZ:\r\nDas Feld ist leer. Bitte geben Sie einen Basiszinssatz ein (für null: 0,00)."_a},
  };
  shell->Show();
  window->Show();
  Pump();
  double before = StoredRate();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    if (window->ReadOnly()) window->PSHEDIT();
    ASSERT_FALSE(window->ReadOnly());
    Pump();
    QWidget* line = window->oTABBZSATZFORM->oDCBZSATZ->Handle();
    line->setFocus();
    Pump();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, c.typed);
    EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), c.typed);  // nothing typed is dropped
    // The focus leaves the field, as a click on "Speichern" takes it.
    boxes.Clear();
    QTest::keyClick(line, Qt::Key_Tab);
    Pump();
    // A refused text, an emptied field too, stays as typed.
    if (!c.refusal.empty()) {
      EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), c.typed);
    }
    window->PSHEDIT();
    if (c.refusal.empty()) {
      EXPECT_TRUE(window->ReadOnly()) << LastBox();
      EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
      EXPECT_DOUBLE_EQ(StoredRate(), c.stored);
      before = c.stored;
    } else {
      EXPECT_FALSE(window->ReadOnly());
      EXPECT_EQ(LastBox(), c.refusal);
      EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), c.typed);
      EXPECT_DOUBLE_EQ(StoredRate(), before);
    }
  }
}

// The question names the rate and its date; No keeps the record, Yes
// deletes it and moves to the one that followed.
TEST_F(BaseRateWindowTest, DeleteAsksAndMovesToTheFollowingRecord) {
  const int rows = Browser().RowCount();
  const rt::Date first = Field("BZVON").AsDate();
  window->SkipNext();
  const rt::Date second = Field("BZVON").AsDate();
  window->GoTop();

  boxes.Answer(BoxReply::No);
  window->PSHDELETE();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Quorvell");
  EXPECT_EQ(boxes.Boxes()[0].text, "Daten des Zinssatzes \r\n(" + rt::NumberText(Field("BZSATZ").AsNumber()) + " vom " +
                                       rt::DToC(first) + ")\r\nwirklich löschen?"_a);
  EXPECT_FALSE(window->Server()->Deleted());
  EXPECT_EQ(Browser().RowCount(), rows);

  boxes.Answer(BoxReply::Yes);
  window->PSHDELETE();
  EXPECT_EQ(Field("BZVON").AsDate(), second);
  EXPECT_EQ(Browser().RowCount(), rows - 1);
}

// A double click in the browser opens the form page; a key is named in the
// shell's status bar.
TEST_F(BaseRateWindowTest, BrowserDoubleClickAndCharacterKey) {
  gui::Event key{gui::WM_COMMAND, static_cast<std::uintptr_t>(gui::BRN_CHAR) << 16, 'x'};
  Browser().Dispatch(key);
  EXPECT_EQ(Status(), "Gedrücktes Zeichen: x"_a);
  gui::Event click{gui::WM_COMMAND, static_cast<std::uintptr_t>(gui::BRN_CELLDBLCLK) << 16};
  Browser().Dispatch(click);
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), rt::Symbol("TABBZSATZFORM"));
  window->PSHBROWSER();
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), rt::Symbol("TABBZSATZBROWSE"));
}

TEST_F(BaseRateWindowTest, RefusesSaveAsReorganisationAndWindowCommands) {
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  EXPECT_EQ(LastBox(), quorvell::BaseRateNotAvailableText());
  boxes.Clear();
  window->send("PSHREORG");
  EXPECT_EQ(LastBox(), quorvell::BaseRateNotAvailableText());
  boxes.Clear();

  gui::Event esc{gui::WM_COMMAND, 2};
  EXPECT_EQ(window->Dispatch(esc), 1);
  EXPECT_EQ(LastBox(), "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a);
  EXPECT_EQ(boxes.Boxes().back().caption, "Benutzerhinweis");
  EXPECT_FALSE(window->IsDestroyed());
}

// A tab switch while editing keeps edit mode and the edit in the window:
// the rate typed is not written before "Speichern". The record commands
// stay off until the record is saved.
TEST_F(BaseRateWindowTest, TabSwitchWhileEditingKeepsTheEditAndRecordCommandsOff) {
  Pump();
  window->PSHEDIT();
  ASSERT_FALSE(window->ReadOnly());
  const double stored = Field("BZSATZ").AsNumber();
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "7,25");
  window->oDCTABCONTROL->SelectTab(rt::Symbol("TABBZSATZBROWSE"));
  gui::Event select{gui::WM_NOTIFY};
  window->TabSelect(select);
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_DOUBLE_EQ(window->EditedField(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 7.25);
  EXPECT_DOUBLE_EQ(Field("BZSATZ").AsNumber(), stored);
  EXPECT_EQ(Browser().CellText(Browser().CurrentRow(), 2).find("7,25"), std::string::npos);
  // A click on another rate in the browser does not leave the edited one.
  const std::uint32_t recno = window->Server()->RecNo();
  QTableView* view = Browser().View();
  view->setCurrentIndex(view->model()->index(view->currentIndex().row() == 0 ? 1 : 0, 0));
  Pump();
  EXPECT_EQ(window->Server()->RecNo(), recno);
  EXPECT_DOUBLE_EQ(Field("BZSATZ").AsNumber(), stored);
  EXPECT_DOUBLE_EQ(window->EditedField(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 7.25);
  // The form page's field by name reads and writes the edit as well.
  EXPECT_DOUBLE_EQ(window->oTABBZSATZFORM->get(rt::Symbol("BZSATZ"))->AsNumber(), 7.25);
  ASSERT_TRUE(window->oTABBZSATZFORM->set(rt::Symbol("BZSATZ"), rt::Value(6.5)));
  EXPECT_DOUBLE_EQ(window->EditedField(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 6.5);
  EXPECT_DOUBLE_EQ(Field("BZSATZ").AsNumber(), stored);
  EXPECT_FALSE(MenuOn("GOTOP"));
  EXPECT_TRUE(MenuOn("HILFE"));
}

TEST_F(BaseRateWindowTest, CloseCommitsAndUnregisters) {
  window->PSHEDIT();
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "1,5");
  window->PSHEDIT();  // saved: the date was there
  ASSERT_TRUE(window->ReadOnly());
  window->PSHCLOSE();
  Pump();
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 0);
  quorvell::DBBASISZINS reopened;
  reopened.GoTop();
  EXPECT_DOUBLE_EQ(reopened.FieldGet(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 1.5);
}

// The main window closed ("Ja") while a rate is edited: a rate typed, then
// a tab switch, is not stored; a rate added by "Neu" and never saved leaves
// no row (a blank one's empty date would end every calculation with
// base-rate interest in an error).
TEST_F(BaseRateWindowTest, ClosedWhileEditingKeepsTheRatesAsTheyWere) {
  const rt::Date firstDate = Field("BZVON").AsDate();
  const double firstRate = Field("BZSATZ").AsNumber();
  const std::uint32_t records = window->Server()->RecCount();
  auto closeProgram = [this] {
    boxes.Answer(BoxReply::Yes);
    boxes.Answer(BoxReply::No);  // the unsaved rate is not saved
    gui::Event close{gui::WM_CLOSE};
    EXPECT_TRUE(shell->QueryClose(close));
    Pump();
    EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 0);
  };
  window->PSHEDIT();
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "9,99");
  window->oDCTABCONTROL->SelectTab(rt::Symbol("TABBZSATZBROWSE"));
  gui::Event select{gui::WM_NOTIFY};
  window->TabSelect(select);
  ASSERT_DOUBLE_EQ(window->EditedField(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), 9.99);
  closeProgram();
  {
    quorvell::DBBASISZINS reopened;
    reopened.GoTop();
    EXPECT_EQ(reopened.FieldGet(rt::Value(rt::Symbol("BZVON"))).AsDate(), firstDate);
    EXPECT_DOUBLE_EQ(reopened.FieldGet(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), firstRate);
  }

  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  window = dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
  ASSERT_NE(window, nullptr);
  window->PSHADD();
  ASSERT_FALSE(window->ReadOnly());
  closeProgram();
  quorvell::DBBASISZINS reopened;
  ASSERT_EQ(reopened.RecCount(), records);
  // In valid-from order no row has an empty date.
  for (reopened.GoTop(); !reopened.EoF(); reopened.Skip(1))
    if (!reopened.Deleted()) {
      EXPECT_FALSE(reopened.FieldGet(rt::Value(rt::Symbol("BZVON"))).AsDate().IsEmpty());
    }
}

// The program's end while a rate is edited asks whether to save it: "Ja"
// saves through the window's check of the valid-from date and ends only
// when it passes, "Nein" drops the edit, "Abbrechen" keeps the window in
// its edit state with what was typed.
TEST_F(BaseRateWindowTest, TheProgramsEndWhileARateIsEditedAsksToSaveIt) {
  const rt::Date firstDate = Field("BZVON").AsDate();
  const double firstRate = Field("BZSATZ").AsNumber();
  struct Case {
    const char* name;
    const char* date;  // typed into BZVON
    BoxReply answer;
    bool ends;
    double storedRate;    // the first record's rate once the window is gone
    std::string message;  // the box after the question; empty: none
  };
  const Case cases[] = {
      {"Ja", nullptr, BoxReply::Yes, true, 4.25, ""},
      {"Ja, the check fails", "  .  .    ", BoxReply::Yes, false, firstRate, "HINWEIS ZUM BASISZINSDATUM VON:\r\n"},
      {"Nein", nullptr, BoxReply::No, true, firstRate, ""},
      {"Abbrechen", nullptr, BoxReply::Cancel, false, firstRate, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (shell->IsDestroyed()) {
      shell = std::make_shared<WINSHELL>(app.get());
      Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
      window = dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
      ASSERT_NE(window, nullptr);
    }
    window->GoTop();
    window->oCCPSHEDIT->Click();
    ASSERT_FALSE(window->ReadOnly());
    Type(*window->oTABBZSATZFORM->oDCBZSATZ, "4,25");
    if (c.date != nullptr) Type(*window->oTABBZSATZFORM->oDCBZVON, c.date);
    boxes.Clear();
    boxes.Answer(BoxReply::Yes);  // "Möchten Sie das Programm wirklich beenden?"
    boxes.Answer(c.answer);
    Command(quorvell::IDM_MENDATA_WD_DATEI_ENDE_ID);
    Pump();
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text, quorvell::kUnsavedEditQuestion);
    EXPECT_EQ(boxes.Boxes()[1].style & gui::kBoxButtonMask, gui::kBoxYesNoCancel);
    const std::string after = boxes.Boxes().size() > 2 ? boxes.Boxes()[2].text : "";
    EXPECT_EQ(after.substr(0, c.message.size()), c.message);
    EXPECT_EQ(after.empty(), c.message.empty()) << after;
    EXPECT_EQ(shell->IsDestroyed(), c.ends);
    if (!c.ends) {
      EXPECT_FALSE(window->ReadOnly());
      EXPECT_EQ(window->Caption(), "Datensatz in Bearbeitung...");
      EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), "4,25");
      // Dropped after all, so that the next case starts afresh.
      boxes.Answer(BoxReply::No);
      EXPECT_TRUE(window->EndWindow());
      Pump();
      ASSERT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 0);
    }
    quorvell::DBBASISZINS reopened;
    reopened.GoTop();
    EXPECT_EQ(reopened.FieldGet(rt::Value(rt::Symbol("BZVON"))).AsDate(), firstDate);
    EXPECT_DOUBLE_EQ(reopened.FieldGet(rt::Value(rt::Symbol("BZSATZ"))).AsNumber(), c.storedRate);
    reopened.FieldPut(rt::Value(rt::Symbol("BZSATZ")), rt::Value(firstRate));
    reopened.Commit();
    reopened.Close();
    if (!shell->IsDestroyed()) {
      Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
      window = dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
      ASSERT_NE(window, nullptr);
    }
  }
}

// A close without a change, after browsing or after an edit begun and
// dropped, leaves the base-rate table and its memo file byte for byte as
// they were.
TEST_F(BaseRateWindowTest, ACloseWithoutAChangeWritesNothing) {
  for (const bool editing : {false, true}) {
    SCOPED_TRACE(editing ? "editing" : "browsing");
    const std::string table = ReadFile("bzins.qvd");
    const std::string memo = ReadFile("bzins.dbt");
    if (editing) {
      window->oCCPSHEDIT->Click();
      ASSERT_FALSE(window->ReadOnly());
      boxes.Answer(BoxReply::No);
    }
    shell->FENSTERSCHLIESSEN();
    Pump();
    ASSERT_EQ(shell->CountChild(rt::Symbol("DTATABBZSATZ")), 0);
    EXPECT_EQ(ReadFile("bzins.qvd"), table);
    EXPECT_EQ(ReadFile("bzins.dbt"), memo);
    Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
    window = dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
    ASSERT_NE(window, nullptr);
  }
}

// "Neu" and "Löschen" of the browser's context menu, which the browse page
// does not answer, are the window's.
TEST_F(BaseRateWindowTest, TheBrowsersContextMenuCommandsReachTheWindow) {
  gui::ScriptedPopupMenuPresenter popups{quorvell::IDM_MENDATA_WD_DATENSATZ_NEU_ID};
  gui::ScopedPopupMenuPresenter scope(popups);
  gui::Event right{gui::WM_COMMAND, gui::MakeWParam(0, gui::BRN_RBUTTONDOWN), 0};
  Browser().Dispatch(right);
  ASSERT_EQ(popups.Menus().size(), 1u);
  EXPECT_TRUE(window->LNEU_);
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(window->Caption(), "Datensatz in Bearbeitung...");
}

}  // namespace
}  // namespace qvtest_app

namespace qvtest_app {
namespace {

// The form page shows whole in its tab: no scroll bar, every control in
// view.
TEST_F(BaseRateWindowTest, TheFormPageShowsWholeWithoutAScrollBar) {
  shell->Show();
  window->oDCTABCONTROL->SelectTab(rt::Symbol("TABBZSATZFORM"));
  Pump();
  auto* frame = qobject_cast<QScrollArea*>(window->oTABBZSATZFORM->Formframe());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->isVisible());
  EXPECT_FALSE(frame->verticalScrollBar()->isVisible());
  EXPECT_FALSE(frame->horizontalScrollBar()->isVisible());
  for (gui::Control* control : window->oTABBZSATZFORM->Controls()) {
    const QRect box(control->Handle()->mapTo(frame->viewport(), QPoint(0, 0)), control->Handle()->size());
    EXPECT_TRUE(frame->viewport()->rect().contains(box)) << control->Caption();
  }
}

}  // namespace
}  // namespace qvtest_app

namespace qvtest_app {
namespace {

// Two stations on one base-rate table: the other one, a process of its own,
// changes or deletes the rate while this one edits it. "Speichern" asks as
// a posting's save does; nothing is written into a deleted rate, and a rate
// another station changed is overwritten only after "Ja".
class BaseRateStationsTest : public BaseRateWindowTest {
 protected:
  std::string Path() const { return Folder() + "\\bzins.qvd"; }
  // The rate of a record and its deletion mark, as the file holds them.
  std::pair<double, bool> Stored(std::uint32_t recno) const {
    platform::dbf::WorkAreas areas;
    platform::dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Path(), options));
    platform::dbf::WorkArea& area = areas.CurrentArea();
    area.GoTo(recno);
    return {area.FieldGet("BZSATZ").AsNumber(), area.Deleted()};
  }
  std::uint32_t Records() const {
    platform::dbf::WorkAreas areas;
    platform::dbf::UseOptions options;
    options.shared = true;
    EXPECT_TRUE(areas.Use(Path(), options));
    return areas.CurrentArea().LastRec();
  }
  // The other station changes the record as its save does.
  bool OtherStationWrites(std::uint32_t recno, const std::function<void(platform::dbf::WorkArea&)>& change) const {
    return qvtest::OtherStationChanges(Path(), recno, change);
  }
};

const std::string kRateChanged =
    "Der Basiszinssatz wurde inzwischen an einem anderen Arbeitsplatz geändert. Trotzdem speichern?"_a;
const std::string kRateDeleted =
    "Der Basiszinssatz wurde inzwischen an einem anderen Arbeitsplatz gelöscht. Als neuen Basiszinssatz speichern?"_a;

// Nein keeps the edit and the other station's rate; asked again, Ja stores
// the rate typed here.
TEST_F(BaseRateStationsTest, ARateChangedMeanwhileIsNotOverwrittenWithoutAQuestion) {
  const std::uint32_t recno = window->Server()->RecNo();
  window->PSHEDIT();
  ASSERT_FALSE(window->ReadOnly());
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "7,77");
  ASSERT_TRUE(OtherStationWrites(recno, [](platform::dbf::WorkArea& area) { area.FieldPut("BZSATZ", rt::Value(8.88)); }));

  boxes.Clear();
  boxes.Answer(BoxReply::No);
  window->PSHEDIT();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kRateChanged);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Quorvell");
  EXPECT_FALSE(window->ReadOnly());
  EXPECT_EQ(window->oTABBZSATZFORM->oDCBZSATZ->TextValue(), "7,77");
  EXPECT_DOUBLE_EQ(Stored(recno).first, 8.88);

  boxes.Clear();
  boxes.Answer(BoxReply::Yes);
  window->PSHEDIT();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kRateChanged);
  EXPECT_TRUE(window->ReadOnly()) << LastBox();
  EXPECT_DOUBLE_EQ(Stored(recno).first, 7.77);
}

// Nothing is written into a rate the other station deleted: Nein drops the
// edit, Ja stores the rate as a new record.
TEST_F(BaseRateStationsTest, ARateDeletedMeanwhileIsNeverWrittenIntoTheDeletedRecord) {
  for (const BoxReply answer : {BoxReply::No, BoxReply::Yes}) {
    SCOPED_TRACE(answer == BoxReply::Yes ? "Ja" : "Nein");
    window->Server()->GoTop();
    const std::uint32_t recno = window->Server()->RecNo();
    const double before = Stored(recno).first;
    const std::uint32_t records = Records();
    window->PSHEDIT();
    ASSERT_FALSE(window->ReadOnly());
    Type(*window->oTABBZSATZFORM->oDCBZSATZ, "6,66");
    ASSERT_TRUE(OtherStationWrites(recno, [](platform::dbf::WorkArea& area) { area.Delete(); }));

    boxes.Clear();
    boxes.Answer(answer);
    window->PSHEDIT();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text, kRateDeleted);
    EXPECT_TRUE(window->ReadOnly()) << LastBox();
    const auto deleted = Stored(recno);
    EXPECT_TRUE(deleted.second);
    EXPECT_DOUBLE_EQ(deleted.first, before);
    if (answer == BoxReply::No) {
      EXPECT_EQ(Records(), records);
    } else {
      ASSERT_EQ(Records(), records + 1);
      const auto added = Stored(records + 1);
      EXPECT_FALSE(added.second);
      EXPECT_DOUBLE_EQ(added.first, 6.66);
    }
  }
}

// Another top-level window (a box, another program) takes the activation
// from the program's window for a while; when it has gone no window of the
// program is active until the window system activates the program's window
// again.
void AnotherWindowActiveAWhile() {
  QWidget other;
  other.show();
  other.activateWindow();
  Pump();
  other.hide();
  QApplication::setActiveWindow(nullptr);
}

// A box as the window system shows it: active while it is up.
class BoxTakingActivation : public gui::BoxPresenter {
 public:
  explicit BoxTakingActivation(gui::ScriptedBoxPresenter& script) : script_(script) {}
  BoxReply Show(const gui::BoxRequest& request) override {
    AnotherWindowActiveAWhile();
    return script_.Show(request);
  }
  bool Beep(unsigned sound) override { return script_.Beep(sound); }

 private:
  gui::ScriptedBoxPresenter& script_;
};

struct QuestionCase {
  const char* name;
  enum { kUnchanged, kChanged, kDeleted } meanwhile;  // what the other station does to the rate
  BoxReply answer;  // to the question, if one is asked
  bool browses;  // the window browses after the save
};
void PrintTo(const QuestionCase& c, std::ostream* out) { *out << c.name; }

class BaseRateQuestionTest : public BaseRateStationsTest, public testing::WithParamInterface<QuestionCase> {};

// The window that asked stays in front after the question, whatever the
// question and the answer, with the focus in one of its controls that
// shows, though a claim window stands behind it: the program's window,
// activated again after the box, gives the focus back to it. So does a
// save without a question when the clerk switches to another program and
// back.
TEST_P(BaseRateQuestionTest, TheWindowThatAskedStaysInFront) {
  const QuestionCase& c = GetParam();
  auto* area = shell->Handle()->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  shell->Show();
  Command(quorvell::IDM_MENDATA_WD_DATEI_NEU_ID);
  ASSERT_EQ(shell->CountChild(rt::Symbol("DTATABAUTOR")), 1);
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  shell->Handle()->activateWindow();
  Pump();
  ASSERT_EQ(area->activeSubWindow(), window->Handle());

  const std::uint32_t recno = window->Server()->RecNo();
  window->PSHEDIT();
  Pump();
  ASSERT_FALSE(window->ReadOnly());
  Type(*window->oTABBZSATZFORM->oDCBZSATZ, "7,77");
  if (c.meanwhile != QuestionCase::kUnchanged) {
    ASSERT_TRUE(OtherStationWrites(recno, [&c](platform::dbf::WorkArea& record) {
      if (c.meanwhile == QuestionCase::kDeleted) {
        record.Delete();
      } else {
        record.FieldPut("BZSATZ", rt::Value(8.88));
      }
    }));
  }
  BoxTakingActivation presenter(boxes);
  gui::ScopedBoxPresenter scoped(presenter);
  boxes.Clear();
  if (c.meanwhile != QuestionCase::kUnchanged) boxes.Answer(c.answer);
  window->PSHEDIT();
  if (c.meanwhile == QuestionCase::kUnchanged) {
    EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  } else {
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.meanwhile == QuestionCase::kDeleted ? kRateDeleted : kRateChanged);
  }
  EXPECT_EQ(window->ReadOnly(), c.browses);
  // The clerk switches to another program and back; after a box the
  // program's window is activated again.
  if (c.meanwhile == QuestionCase::kUnchanged) AnotherWindowActiveAWhile();
  shell->Handle()->activateWindow();
  Pump();
  EXPECT_EQ(area->activeSubWindow(), window->Handle());
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(window->Handle()->isAncestorOf(focus)) << focus->metaObject()->className();
  EXPECT_TRUE(focus->isVisible()) << focus->metaObject()->className();
}

INSTANTIATE_TEST_SUITE_P(Answers, BaseRateQuestionTest,
                         testing::Values(QuestionCase{"Unchanged", QuestionCase::kUnchanged, BoxReply::NotShown, true},
                                         QuestionCase{"ChangedJa", QuestionCase::kChanged, BoxReply::Yes, true},
                                         QuestionCase{"ChangedNein", QuestionCase::kChanged, BoxReply::No, false},
                                         QuestionCase{"DeletedJa", QuestionCase::kDeleted, BoxReply::Yes, true},
                                         QuestionCase{"DeletedNein", QuestionCase::kDeleted, BoxReply::No, true}),
                         [](const testing::TestParamInfo<QuestionCase>& named) {
                           return std::string(named.param.name);
                         });

}  // namespace
}  // namespace qvtest_app
