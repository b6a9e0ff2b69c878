// The bookings window over claim files the shell creates and opens: the
// open path, the two states, the checks and the numbering of a save,
// adding and deleting, the browser and the status texts, the refused
// window commands of both data-entry windows, and the form's geometry.

#include "program/app/bookings_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTest>

#include <filesystem>
#include <set>

#include "bookings_fixture.h"
#include "library/shell/menu_functions.h"
#include "library/util/ini_file.h"
#include "platform/gui/dialog_template.h"
#include "platform/gui/event.h"
#include "platform/gui/file_dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/status_bar.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/date.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/app_tables.h"
#include "program/app/base_rate_window.h"
#include "program/app/win_shell.h"
#include "program/calc/table_servers.h"
#include "tests/support/env.h"

namespace qvtest_app {
namespace {

using gui::BoxReply;

// ------------------------------------------------------------ open and new

TEST_F(BookingsWindowTest, NewOpensTheWindowOnTheTemplateCopy) {
  DTATABAUTOR& window = NewClaimFile();
  EXPECT_EQ(window.Caption(), "Datei wurde noch NICHT gespeichert!");
  EXPECT_EQ(window.CCAPTION_, "Datei wurde noch NICHT gespeichert!");
  EXPECT_TRUE(window.ReadOnly());
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kBrowse);
  EXPECT_EQ(window.oDCTABCONTROL->TabCaption(kForm), "Formular");
  EXPECT_EQ(window.oDCTABCONTROL->TipText(kBrowse), "Buchungen Browser");
  ASSERT_EQ(Browser(window).ColumnCount(), 5);
  EXPECT_EQ(Browser(window).GetColumn(3)->Caption(), "Vorgang");
  EXPECT_EQ(Browser(window).RowCount(), 0);
  EXPECT_TRUE(MenuOn("GOTOP"));
  EXPECT_TRUE(MenuOn("PSHDELETE"));
  // The picker buttons wait for the edit state.
  EXPECT_FALSE(window.oTABAUTORFORM->oCCPSHBUCHGART->IsEnabled());
  // An empty claim file has nothing to edit.
  window.PSHEDIT();
  EXPECT_EQ(LastBox(), "Die Datenbank ist leer! Fügen Sie bitte zunächst einen neuen Datensatz ein."_a);
  EXPECT_TRUE(window.ReadOnly());
}

TEST_F(BookingsWindowTest, OpenShowsThePostingsInDateOrderAndStampsTheSideIni) {
  MakeClaimFile("KUNDE.DBF", {{rt::Date::FromYmd(2024, 3, 1), "ZS", "dritte"},
                              {rt::Date::FromYmd(2023, 1, 15), "HF", "erste"},
                              {rt::Date::FromYmd(2023, 6, 30), "MK", "zweite"}});
  DTATABAUTOR* window = Open("KUNDE.DBF");
  ASSERT_NE(window, nullptr) << LastBox();
  EXPECT_EQ(window->Caption(), "Forderungsdatei: " + NativePath("KUNDE.DBF"));
  ASSERT_EQ(Browser(*window).RowCount(), 3);
  EXPECT_EQ(rt::AllTrim(Browser(*window).CellText(1, 3)), "erste");
  EXPECT_EQ(rt::AllTrim(Browser(*window).CellText(2, 3)), "zweite");
  EXPECT_EQ(rt::AllTrim(Browser(*window).CellText(3, 3)), "dritte");
  EXPECT_EQ(SideIni("StartDatum"), rt::DToC(rt::Date::FromYmd(2024, 3, 5)));
  EXPECT_EQ(SideIni("StartZeit"), "09:07:03");
  EXPECT_TRUE(std::filesystem::exists(NativePath("KUNDE.ntx")));
}

TEST_F(BookingsWindowTest, DamagedClaimFileOpensNothing) {
  WriteFile("KAPUTT.DBF", std::string("\x03\x7c\x01\x01garbage that is no table", 28));
  EXPECT_EQ(Open("KAPUTT.DBF"), nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Datei öffnen"_a);
  // Why, in the user's spelling of the path.
  EXPECT_EQ(LastBox().rfind("Kann die Datei " + NativePath("KAPUTT.DBF") + " nicht öffnen.\r\n\r\n"_a +
                                "Datei beschädigt: "_a + NativePath("KAPUTT.DBF") + " (",
                            0),
            0u)
      << LastBox();
  EXPECT_EQ(rt::AppText("FILE"), "");
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABAUTOR")), 0);
}

// ------------------------------------------------------------- two states

TEST_F(BookingsWindowTest, EditStateLeavesOnlyHelpAndTheSaveButton) {
  DTATABAUTOR& window = NewClaimFile();
  window.PSHADD();
  EXPECT_TRUE(window.LNEU_);
  EXPECT_TRUE(window.LBEARBEITUNG_);
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_TRUE(window.Modal());
  EXPECT_EQ(window.oDCTABCONTROL->SelectedTab(), kForm);
  EXPECT_EQ(window.Caption(), "Datensatz in Bearbeitung...");
  EXPECT_EQ(window.oCCPSHEDIT->Caption(), "S&peichern");
  EXPECT_TRUE(window.oCCPSHEDIT->IsEnabled());
  EXPECT_TRUE(window.oCCPSHBROWSER->IsEnabled());
  for (gui::Control* off : {window.oCCPSHCLOSE.get(), window.oCCPSHADD.get(), window.oCCPSHBERECHNEN.get()})
    EXPECT_FALSE(off->IsEnabled()) << off->Caption();
  const quorvell::TABAUTORFORM& form = *window.oTABAUTORFORM;
  for (gui::Control* picker : {form.oCCPSHBUCHGART.get(), form.oCCPSHVERREART.get(), form.oCCPSHZINSART.get(),
                               form.oCCPSHZINSMETH.get()})
    EXPECT_TRUE(picker->IsEnabled());
  for (tessaral::sleStandard* edit : {form.oDCSLEZMETH.get(), form.oDCSLEVART.get(), form.oDCBART.get(),
                                      form.oDCZART.get(), form.oDCZTEXT.get(), form.oDCHNR.get()})
    EXPECT_FALSE(edit->IsEnabled()) << edit->NameSym().Name();
  EXPECT_TRUE(form.oDCBDATUM->IsEnabled());
  EXPECT_FALSE(window.oTABAUTORBROWSE->IsEnabled());
  for (const char* item : {"GOTOP", "PSHADD", "PSHDELETE", "FILENEW", "FILEOPEN", "FILESAVEAS", "DATAWINDOWENDE"})
    EXPECT_FALSE(MenuOn(item)) << item;
  EXPECT_TRUE(MenuOn("HILFE"));

  // Saved: browsing again, with the caption the shell gave.
  Pick(window, "BART", rt::Value("MK"));
  Type(*window.oTABAUTORFORM->oDCBDATUM, "01.02.2024");
  window.PSHEDIT();
  EXPECT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_FALSE(window.Modal());
  EXPECT_EQ(window.Caption(), "Datei wurde noch NICHT gespeichert!");
  EXPECT_EQ(window.oCCPSHEDIT->Caption(), "B&earbeiten");
  EXPECT_TRUE(window.oCCPSHBERECHNEN->IsEnabled());
  EXPECT_TRUE(window.oTABAUTORBROWSE->IsEnabled());
  EXPECT_FALSE(form.oCCPSHBUCHGART->IsEnabled());
  EXPECT_TRUE(MenuOn("GOTOP"));
  EXPECT_TRUE(MenuOn("FILENEW"));
  EXPECT_EQ(Browser(window).RowCount(), 1);
}

// After a failed check the window stays in its edit state; a tab switch
// commits but leaves the record commands off.
TEST_F(BookingsWindowTest, FailedCheckThenTabSwitchKeepsRecordCommandsOff) {
  DTATABAUTOR& window = NewClaimFile();
  window.PSHADD();
  window.PSHEDIT();  // no posting type
  ASSERT_FALSE(window.ReadOnly());
  EXPECT_FALSE(window.LBEARBEITUNG_);
  for (rt::Symbol page : {kBrowse, kForm}) {
    window.oDCTABCONTROL->SelectTab(page);
    gui::Event select{gui::WM_NOTIFY};
    window.TabSelect(select);
    EXPECT_FALSE(MenuOn("GOTOP")) << page.Name();
    EXPECT_FALSE(MenuOn("PSHDELETE")) << page.Name();
  }
  window.ANSICHTTABELLE();
  EXPECT_FALSE(MenuOn("SKIPNEXT"));
  EXPECT_TRUE(MenuOn("HILFE"));
}

// --------------------------------------------------------- checks of a save

TEST_F(BookingsWindowTest, SaveChecksInOrderWithTheirTexts) {
  struct Case {
    const char* name;
    const char* type;    // BART picked
    const char* kind;    // ZART picked; empty: none
    const char* amount;  // typed
    const char* from;    // ZVON typed; null: left empty
    const char* until;   // ZBIS typed; null: left empty
    std::string message;  // the beginning of the refusal; empty: saved
  };
  const std::string range2000 = "Der Wert liegt außerhalb des Bereichs:\r\nMinimum: 01.05.2000\r\nMaximum: 06.05.2063"_a;
  const Case cases[] = {
      {"no type", "", "", "1,00", nullptr, nullptr, "HINWEIS ZUR BUCHUNGSART:\r\nWählen Sie bitte eine Buchungsart aus."_a},
      // Beyond the range with no more places than the amount's edit takes.
      {"amount too large", "HF", "", "999.999.999,50", nullptr, nullptr,
       "HINWEIS ZUM BUCHUNGSBETRAG:\r\nDer Wert liegt außerhalb des Bereichs:\r\nMinimum: -999999999"_a},
      {"base rate before its range", "HF", "BASIS", "1,00", "30.04.2000", nullptr, "HINWEIS ZUM ZINSDATUM AB:\r\n"},
      {"fixed rate at its first day", "HF", "FEST", "1,00", "06.05.1981", nullptr, ""},
      {"interest without from", "HF", "FEST", "1,00", nullptr, nullptr, "HINWEIS ZUM ZINSDATUM AB:\r\n"},
      {"empty until passes", "HF", "BASIS", "1,00", "01.05.2000", nullptr, ""},
      // Refused by its edit before anything is stored: the text stays.
      {"until that is no date", "HF", "FEST", "1,00", "01.02.2024", "31.02.2024", "Kein zulässiges Datum: 31.02.2024"_a},
      {"until before the range", "HF", "BASIS", "1,00", "01.05.2000", "30.04.2000", "HINWEIS ZUM ZINSDATUM BIS:\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DTATABAUTOR& window = NewClaimFile();
    NewPosting(window, c.type, "01.02.2024", c.amount);
    if (*c.kind != '\0') Pick(window, "ZART", rt::Value(c.kind));
    if (c.from) Type(*window.oTABAUTORFORM->oDCZVON, c.from);
    if (c.until) Type(*window.oTABAUTORFORM->oDCZBIS, c.until);
    boxes.Clear();
    window.PSHEDIT();
    const bool refusedByItsEdit = std::string(c.name) == "until that is no date";
    if (c.message.empty()) {
      EXPECT_TRUE(window.ReadOnly()) << LastBox();
      EXPECT_TRUE(boxes.Boxes().empty());
    } else {
      const std::string& expected = c.message;
      EXPECT_EQ(LastBox().substr(0, expected.size()), expected) << LastBox();
      if (!refusedByItsEdit) {
        EXPECT_EQ(Status(), LastBox());
      }
      EXPECT_FALSE(window.ReadOnly());
      EXPECT_EQ(window.Caption(), "Datensatz in Bearbeitung...");
      if (std::string(c.name) == "base rate before its range") {
        EXPECT_NE(LastBox().find(range2000), std::string::npos);
      }
    }
    // A refused save stores nothing: the new posting is not in the file,
    // and what was typed stays in the window.
    if (!c.message.empty()) {
      EXPECT_EQ(window.Server()->RecCount(), 0u);
      EXPECT_EQ(window.EditedField(rt::Value(rt::Symbol("BDATUM"))).AsDate(), rt::Date::FromYmd(2024, 2, 1));
    }
    if (refusedByItsEdit) {
      EXPECT_EQ(window.oTABAUTORFORM->oDCZBIS->TextValue(), "31.02.2024");
    }
    window.Destroy();
    Pump();
    app->file.clear();
  }
}

// The date edits take digits only: typed key by key, the digits fill the
// places of the date and the points stand.
TEST_F(BookingsWindowTest, DatesAreTypedAsDigits) {
  DTATABAUTOR& window = NewClaimFile();
  window.Show();
  window.PSHADD();
  Pump();
  for (tessaral::sleStandard* edit : {window.oTABAUTORFORM->oDCBDATUM.get(), window.oTABAUTORFORM->oDCZVON.get(),
                                      window.oTABAUTORFORM->oDCZBIS.get()}) {
    QWidget* line = edit->Handle();
    line->setFocus();
    QApplication::sendEvent(line, new QKeyEvent(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier));
    for (char digit : std::string("01022024")) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (digit - '0'), Qt::NoModifier, QString(QChar(digit)));
      QApplication::sendEvent(line, &press);
    }
    EXPECT_EQ(edit->TextValue(), "01.02.2024") << edit->NameSym().Name();
  }
}

// A posting date that names no day is refused as the focus leaves its
// edit: the text stays as typed, the box names it, the focus stays; mended,
// the focus goes on and the date is saved.
TEST_F(BookingsWindowTest, APostingDateThatNamesNoDayIsRefusedOnLeavingTheEdit) {
  shell->Show();
  Pump();
  DTATABAUTOR& window = NewClaimFile();
  window.Show();
  window.oCCPSHADD->Click();
  Pump();
  Pick(window, "BART", rt::Value("HF"));
  tessaral::sleStandard& date = *window.oTABAUTORFORM->oDCBDATUM;
  QWidget* line = date.Handle();
  line->setFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), line);
  boxes.Clear();
  QTest::keyClicks(line, "31022024");
  QTest::keyClick(line, Qt::Key_Tab);
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), line);
  EXPECT_EQ(date.TextValue(), "31.02.2024");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Kein zulässiges Datum: 31.02.2024"_a);

  // "S&peichern" by its key takes no focus from the edit: the save refuses
  // the date the same way and stores nothing.
  boxes.Clear();
  QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_P, Qt::AltModifier);
  QTest::qWait(200);
  Pump();
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(date.TextValue(), "31.02.2024");
  EXPECT_EQ(QApplication::focusWidget(), line);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Kein zulässiges Datum: 31.02.2024"_a);
  EXPECT_TRUE(Field(window, "BDATUM").AsDate().IsEmpty());

  boxes.Clear();
  QTest::keyClick(line, Qt::Key_Home);
  QTest::keyClicks(line, "29022024");
  QTest::keyClick(line, Qt::Key_Tab);
  Pump();
  EXPECT_NE(QApplication::focusWidget(), line);
  EXPECT_TRUE(boxes.Boxes().empty());
  Type(*window.oTABAUTORFORM->oDCBBETRAG, "10,00");
  window.oCCPSHEDIT->Click();
  EXPECT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_EQ(Field(window, "BDATUM").AsDate(), rt::Date::FromYmd(2024, 2, 29));
}

// Amounts typed key by key into the posting's amount fields, then saved:
// every character typed stays in its edit; the amount is stored as typed,
// or the save is refused with a hint that quotes what was typed and nothing
// is stored. An emptied amount is refused where the posting needs it (the
// amount; the rate of an interest posting); a posting without interest
// stores its rate as the 0,00 the form shows.
TEST_F(BookingsWindowTest, EveryAmountFieldStoresWhatIsTypedOrRefusesItWithAHint) {
  struct Case {
    const char* field;  // "BBETRAG" or "ZSATZ"
    const char* kind;   // ZART picked; empty: none
    const char* typed;
    double stored;        // stored as
    std::string refusal;  // or refused: the hint
  };
  const Case cases[] = {
      {"BBETRAG", "", "1000.50", 1000.5, ""},
      {"BBETRAG", "", "1234", 1234.0, ""},
      {"BBETRAG", "", "1.000,50", 1000.5, ""},
      {"BBETRAG", "", "12345678,90", 12345678.9, ""},
      {"BBETRAG", "", "", 0,
       "HINWEIS ZUM BUCHUNGSBETRAG:\r\nDas Feld ist leer. Bitte geben Sie einen Betrag ein (für null: 0,00)."_a},
      {"ZSATZ", "FEST", "5.25", 5.25, ""},
      {"ZSATZ", "FEST", "0", 0.0, ""},
      {"ZSATZ", "FEST", "", 0,
       "HINWEIS ZUM ZINSSATZ:\r\nDas Feld ist leer. Bitte geben Sie einen Zinssatz ein (für null: 0,00)."_a},
      {"ZSATZ", "", "", 0.0, ""},
  };
  shell->Show();
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.kind + " \"" + c.typed + "\"");
    DTATABAUTOR& window = NewClaimFile();
    window.Show();
    NewPosting(window, "HF");
    if (*c.kind != '\0') {
      Pick(window, "ZART", rt::Value(c.kind));
      Type(*window.oTABAUTORFORM->oDCZVON, "01.02.2024");
      Type(*window.oTABAUTORFORM->oDCZSATZ, "4,00");
    }
    Pump();
    tessaral::sleStandard& edit =
        std::string(c.field) == "BBETRAG" ? *window.oTABAUTORFORM->oDCBBETRAG : *window.oTABAUTORFORM->oDCZSATZ;
    QWidget* line = edit.Handle();
    line->setFocus();
    Pump();
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, c.typed);
    EXPECT_EQ(edit.TextValue(), c.typed);  // nothing typed is dropped
    // The focus leaves the field, as a click on "Speichern" takes it.
    boxes.Clear();
    QTest::keyClick(line, Qt::Key_Tab);
    Pump();
    window.PSHEDIT();
    if (c.refusal.empty()) {
      EXPECT_TRUE(window.ReadOnly()) << LastBox();
      EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
      EXPECT_EQ(window.Server()->RecCount(), 1u);
      EXPECT_DOUBLE_EQ(Field(window, c.field).AsNumber(), c.stored);
    } else {
      EXPECT_EQ(LastBox(), c.refusal);
      EXPECT_FALSE(window.ReadOnly());
      EXPECT_EQ(edit.TextValue(), c.typed);
      EXPECT_EQ(window.Server()->RecCount(), 0u);
    }
    window.Destroy();
    Pump();
    app->file.clear();
  }
}

// ----------------------------------------------------- main-claim numbers

TEST_F(BookingsWindowTest, MainClaimsAreNumberedThroughTheSideIni) {
  DTATABAUTOR& window = NewClaimFile();
  NewPosting(window, "HF");
  Pick(window, "ZART", rt::Value("FEST"));
  Type(*window.oTABAUTORFORM->oDCZSATZ, "5,00");
  Type(*window.oTABAUTORFORM->oDCZVON, "01.02.2024");
  window.PSHEDIT();
  ASSERT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(Field(window, "BBETRAG").AsNumber(), 1000.0);
  EXPECT_DOUBLE_EQ(Field(window, "ZSATZ").AsNumber(), 5.0);
  EXPECT_EQ(SideIni("LetzteHNR"), "1");

  NewPosting(window, "HF", "02.02.2024");
  window.PSHEDIT();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 2);
  EXPECT_EQ(SideIni("LetzteHNR"), "2");

  // Editing a main claim keeps its number.
  window.PSHEDIT();
  window.PSHEDIT();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 2);
  EXPECT_EQ(SideIni("LetzteHNR"), "2");

  // A cost posting takes the number of its main claim.
  NewPosting(window, "MK", "03.02.2024", "5,00");
  Type(*window.oTABAUTORFORM->oDCZHNR, "2");
  window.PSHEDIT();
  ASSERT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 2);
  EXPECT_EQ(Field(window, "ZHNR").AsInteger(), 2);

  // A payment gets neither.
  NewPosting(window, "ZS", "04.02.2024", "5,00");
  Type(*window.oTABAUTORFORM->oDCZHNR, "1");
  window.PSHEDIT();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 0);
  EXPECT_EQ(Field(window, "ZHNR").AsInteger(), 0);

  // A cost posting that becomes a main claim gets a new number.
  window.PSHEDIT();
  Pick(window, "BART", rt::Value("HF"));
  window.PSHEDIT();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 3);
  EXPECT_EQ(SideIni("LetzteHNR"), "3");
}

TEST_F(BookingsWindowTest, CostPostingOfAMissingMainClaimIsRefused) {
  DTATABAUTOR& window = NewClaimFile();
  NewPosting(window, "MK");
  Type(*window.oTABAUTORFORM->oDCZHNR, "7");
  window.PSHEDIT();
  EXPECT_FALSE(window.ReadOnly());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(LastBox(), "Zur Hauptforderungsnummer 7 ist nicht vorhanden!");
  EXPECT_TRUE(boxes.Boxes()[0].owned);
  EXPECT_EQ(boxes.Sounds().size(), 1u);
  EXPECT_EQ(Status(), LastBox());
  EXPECT_EQ(SideIni("LetzteHNR"), "");
  EXPECT_FALSE(MenuOn("GOTOP"));
}

TEST_F(BookingsWindowTest, NumbersEndAt99999) {
  DTATABAUTOR& window = NewClaimFile();
  app->oIniData->WPPS("Data", "LetzteHNR", "99999");
  NewPosting(window, "HF");
  window.PSHEDIT();
  ASSERT_TRUE(window.ReadOnly()) << LastBox();
  EXPECT_EQ(Field(window, "HNR").AsInteger(), 0);
  EXPECT_EQ(SideIni("LetzteHNR"), "99999");
}

// A claim file whose postings carry main-claim numbers its ini does not
// know (its table copied in without the ini, from a backup or another
// office): the next main claim is numbered above every number the postings
// carry, so no number is given twice; an ini that says more keeps its
// number.
TEST_F(BookingsWindowTest, TheNextMainClaimIsNumberedAboveEveryNumberThePostingsCarry) {
  struct Case {
    const char* name;
    const char* lastInIni;  // nullptr: the ini holds no LetzteHNR
    int expected;
  };
  const Case cases[] = {
      {"the ini holds no number", nullptr, 6},
      {"the ini says less", "2", 6},
      {"the ini says more", "9", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath("KOPIE.DBF"),
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::remove(NativePath("KOPIE.ini"));
      quorvell::DBDATABLANC server(rt::Value(Folder() + "\\KOPIE.DBF"));
      for (int number = 1; number <= 5; ++number) {
        ASSERT_TRUE(server.Append());
        server.FieldPut(rt::Value(rt::Symbol("BDATUM")), rt::Value(rt::Date::FromYmd(2024, 1, number)));
        server.FieldPut(rt::Value(rt::Symbol("BART")), rt::Value("HF"));
        server.FieldPut(rt::Value(rt::Symbol("HNR")), rt::Value(number));
        server.FieldPut(rt::Value(rt::Symbol("BBETRAG")), rt::Value(100.0));
        ASSERT_TRUE(server.Commit());
      }
      server.Close();
    }
    DTATABAUTOR* window = Open("KOPIE.DBF");
    ASSERT_NE(window, nullptr) << LastBox();
    if (c.lastInIni != nullptr) app->oIniData->WPPS("Data", "LetzteHNR", c.lastInIni);
    NewPosting(*window, "HF", "06.02.2024");
    window->PSHEDIT();
    ASSERT_TRUE(window->ReadOnly()) << LastBox();
    EXPECT_EQ(Field(*window, "HNR").AsInteger(), c.expected);
    EXPECT_EQ(SideIni("LetzteHNR"), std::to_string(c.expected));
    // Each main claim has a number of its own.
    std::set<std::int64_t> numbers;
    int claims = 0;
    for (window->Server()->GoTop(); !window->Server()->EoF(); window->Server()->Skip(1)) {
      numbers.insert(Field(*window, "HNR").AsInteger());
      ++claims;
    }
    EXPECT_EQ(claims, 6);
    EXPECT_EQ(numbers.size(), 6u);
    window->PSHCLOSE();
    Pump();
    ASSERT_EQ(Window(), nullptr);
  }
}

// ------------------------------------------------------- browse and delete

TEST_F(BookingsWindowTest, StatusTextsDeleteAndBrowser) {
  MakeClaimFile("KUNDE.DBF", {{rt::Date::FromYmd(2024, 1, 1), "HF", "eins"}});
  DTATABAUTOR* one = Open("KUNDE.DBF");
  ASSERT_NE(one, nullptr);
  one->GoTop();
  EXPECT_EQ(Status(), "Dateianfang");
  one->Destroy();
  Pump();

  MakeClaimFile("VIELE.DBF", {{rt::Date::FromYmd(2024, 1, 1), "HF", "eins"},
                              {rt::Date::FromYmd(2024, 1, 2), "MK", "zwei"},
                              {rt::Date::FromYmd(2024, 1, 3), "ZS", "drei"}});
  DTATABAUTOR* window = Open("VIELE.DBF");
  ASSERT_NE(window, nullptr);
  window->GoTop();
  window->SkipNext();
  EXPECT_EQ(Status(), "Mittendrin");
  window->GoBottom();
  EXPECT_EQ(Status(), "Dateiende");

  // No keeps the posting; Yes deletes it and lands on the new last.
  window->GoTop();
  window->SkipNext();
  boxes.Answer(BoxReply::No);
  window->PSHDELETE();
  EXPECT_EQ(LastBox(), "Daten der Buchung \r\n(zwei vom 02.01.2024)\r\nwirklich löschen?"_a);
  EXPECT_EQ(boxes.Boxes().back().caption, "Quorvell");
  EXPECT_EQ(Browser(*window).RowCount(), 3);
  boxes.Answer(BoxReply::Yes);
  window->PSHDELETE();
  EXPECT_EQ(rt::AllTrim(Field(*window, "BTEXT").AsString()), "drei");
  EXPECT_EQ(Browser(*window).RowCount(), 2);
  boxes.Answer(BoxReply::Yes);
  window->PSHDELETE();
  EXPECT_EQ(rt::AllTrim(Field(*window, "BTEXT").AsString()), "eins");
  EXPECT_EQ(Browser(*window).RowCount(), 1);

  // A letter key names itself; a double click opens the form.
  gui::Event key{gui::WM_COMMAND, static_cast<std::uintptr_t>(gui::BRN_CHAR) << 16, 'x'};
  Browser(*window).Dispatch(key);
  EXPECT_EQ(Status(), "Gedrücktes Zeichen: x"_a);
  gui::Event click{gui::WM_COMMAND, static_cast<std::uintptr_t>(gui::BRN_CELLDBLCLK) << 16};
  Browser(*window).Dispatch(click);
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), kForm);

  // "Formular" and "Tabelle" as menu commands.
  Command(quorvell::IDM_MENDATA_WD_ANSICHT_TABELLE_ID);
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), kBrowse);
  Command(quorvell::IDM_MENDATA_WD_ANSICHT_FORMULAR_ID);
  EXPECT_EQ(window->oDCTABCONTROL->SelectedTab(), kForm);
  const gui::MENU& menu = *shell->Menu();
  EXPECT_TRUE(menu.IsItemChecked(tessaral::MenuGetID(menu, rt::Symbol("ANSICHTFORMULAR"))));
  EXPECT_FALSE(menu.IsItemChecked(tessaral::MenuGetID(menu, rt::Symbol("ANSICHTTABELLE"))));
}

TEST_F(BookingsWindowTest, DeletedPostingShowsGeloescht) {
  MakeClaimFile("KUNDE.DBF", {{rt::Date::FromYmd(2024, 1, 1), "HF", "eins"}});
  rt::ProcessSettings().deletedHidden = false;
  DTATABAUTOR* window = Open("KUNDE.DBF");
  ASSERT_NE(window, nullptr);
  window->Server()->Delete();
  window->Server()->Commit();
  window->GoTop();
  EXPECT_EQ(Status(), "Gelöscht"_a);
}

TEST_F(BookingsWindowTest, DisplayEditsShowTheCodesTexts) {
  DTATABAUTOR& window = NewClaimFile();
  window.PSHADD();
  Pick(window, "ZMETH", rt::Value(3));
  Pick(window, "VART", rt::Value(1));
  EXPECT_EQ(Status(), "Datensatz wurde verändert!"_a);
  EXPECT_EQ(window.oTABAUTORFORM->oDCSLEZMETH->TextValue(), "Echt/365");
  EXPECT_EQ(window.oTABAUTORFORM->oDCSLEVART->TextValue(), "§ 367 BGB"_a);
}

// The picker buttons create their picker by class name with the form page
// as owner and let it show itself.
class RecordingPicker : public rt::Object {
 public:
  void SHOWUEBERNEHMEN() { ++shown; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("RECORDINGPICKER").Def<rt::AnswersNil<&RecordingPicker::SHOWUEBERNEHMEN>>("SHOWUEBERNEHMEN");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  static inline std::vector<std::pair<std::string, rt::Object*>> made;
  int shown = 0;
  ~RecordingPicker() override {
    if (shown == 1) made.back().first += "+";
  }
};

// The four pickers made by name record that they were made, and by whom.
void RegisterRecordingPickers() {
  RecordingPicker::made.clear();
  for (const char* name : {"DLGBUCHGART", "DLGVERREART", "DLGZINSART", "DLGZINSMETH"}) {
    rt::ClassRegistry::Register(name, [name](rt::Args a) -> std::shared_ptr<rt::Object> {
      RecordingPicker::made.emplace_back(name, rt::Arg(a, 0).AsObject().get());
      return std::make_shared<RecordingPicker>();
    });
  }
}

TEST_F(BookingsWindowTest, PickerButtonsCreateTheirPickerByName) {
  RegisterRecordingPickers();
  DTATABAUTOR& window = NewClaimFile();
  window.PSHADD();
  quorvell::TABAUTORFORM& form = *window.oTABAUTORFORM;
  for (const char* button : {"PSHBUCHGART", "PSHVERREART", "PSHZINSART", "PSHZINSMETH"}) form.send(button);
  ASSERT_EQ(RecordingPicker::made.size(), 4u);
  const char* expected[] = {"DLGBUCHGART+", "DLGVERREART+", "DLGZINSART+", "DLGZINSMETH+"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(RecordingPicker::made[i].first, expected[i]);
    EXPECT_EQ(RecordingPicker::made[i].second, &form);
  }
}

// The form's shared mnemonics take turns, each press of the key moving the
// focus on to the next control that has it, without pressing a button:
// "&Zins-Art:" and "&Zins-Meth.:" share Alt+Z, and as their edits are off
// while a posting is edited (the pickers fill them), the key goes on to
// each one's "&Auswahl"; the four "&Auswahl" buttons share Alt+A with
// "&ab Datum:".
TEST_F(BookingsWindowTest, SharedMnemonicsOfThePostingFormTakeTurns) {
  RegisterRecordingPickers();
  DTATABAUTOR& window = NewClaimFile();
  shell->Show();
  shell->ToForeground();
  window.Show();
  window.PSHADD();
  Pump();
  const quorvell::TABAUTORFORM& form = *window.oTABAUTORFORM;
  form.oDCBDATUM->SetFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), form.oDCBDATUM->Handle());
  const auto presses = [](Qt::Key key, int count) {
    std::vector<QWidget*> reached;
    for (int i = 0; i < count; ++i) {
      Key(key, Qt::AltModifier);
      reached.push_back(QApplication::focusWidget());
    }
    return reached;
  };
  const std::vector<QWidget*> z = presses(Qt::Key_Z, 3);
  EXPECT_EQ(std::set<QWidget*>(z.begin(), z.begin() + 2),
            (std::set<QWidget*>{form.oCCPSHZINSART->Handle(), form.oCCPSHZINSMETH->Handle()}));
  EXPECT_EQ(z[2], z[0]);
  const std::vector<QWidget*> a = presses(Qt::Key_A, 5);
  EXPECT_EQ(std::set<QWidget*>(a.begin(), a.end()),
            (std::set<QWidget*>{form.oCCPSHBUCHGART->Handle(), form.oCCPSHVERREART->Handle(),
                                form.oCCPSHZINSART->Handle(), form.oCCPSHZINSMETH->Handle(), form.oDCZVON->Handle()}));
  Pump();
  EXPECT_TRUE(RecordingPicker::made.empty());
}

// Save-as asks the shell; closing ends the window so that another claim
// file may open.
TEST_F(BookingsWindowTest, SaveAsAndClose) {
  DTATABAUTOR& window = NewClaimFile();
  files.Answer({});  // cancelled
  Command(quorvell::IDM_MENDATA_WD_DATEI_SPEICHERN_UNTER_ID);
  ASSERT_EQ(files.Requests().size(), 1u);
  EXPECT_EQ(files.Requests()[0].caption, "Datei speichern unter ...");
  boxes.Answer(gui::BoxReply::No);  // not saved
  window.send("PSHCLOSE");
  Pump();
  EXPECT_EQ(shell->CountChild(rt::Symbol("DTATABAUTOR")), 0);
  EXPECT_NE(&NewClaimFile(), nullptr);
}

// A date typed over a posting's valid date that is no date is refused at
// the save, by its edit, before anything is stored; the text and the edit
// state stay, the stored date is the valid one.
TEST_F(BookingsWindowTest, AnImpossibleDateOverAValidOneIsRefused) {
  DTATABAUTOR& window = NewClaimFile();
  NewPosting(window, "HF", "01.02.2024", "1,00");
  window.PSHEDIT();
  ASSERT_TRUE(window.ReadOnly()) << LastBox();
  window.PSHEDIT();
  ASSERT_FALSE(window.ReadOnly());
  Type(*window.oTABAUTORFORM->oDCBDATUM, "31.02.2024");
  boxes.Clear();
  window.PSHEDIT();
  EXPECT_EQ(LastBox(), "Kein zulässiges Datum: 31.02.2024"_a);
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_EQ(window.oTABAUTORFORM->oDCBDATUM->TextValue(), "31.02.2024");
  EXPECT_EQ(Field(window, "BDATUM").AsDate(), rt::Date::FromYmd(2024, 2, 1));
}

// In the edit state the accelerators of the disabled menu items give no
// command: Alt+S, Alt+U, Alt+D, Alt+O and Alt+F4 typed in the form do
// nothing (no save around the checks, no dialog, no question).
TEST_F(BookingsWindowTest, AcceleratorsDoNothingWhileEditing) {
  DTATABAUTOR& window = NewClaimFile();
  shell->Show();
  window.Show();
  NewPosting(window, "HF");
  Pump();
  boxes.Clear();
  QWidget* edit = window.oTABAUTORFORM->oDCBTEXT->Handle();
  for (Qt::Key key : {Qt::Key_S, Qt::Key_U, Qt::Key_D, Qt::Key_O, Qt::Key_F4}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier);
    QApplication::sendEvent(edit, &press);
    Pump();
  }
  EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
  EXPECT_TRUE(files.Requests().empty());
  EXPECT_EQ(Window(), &window);
  EXPECT_FALSE(window.ReadOnly());
  EXPECT_FALSE(shell->IsDestroyed());
  // What was typed is not stored either.
  EXPECT_TRUE(Field(window, "BDATUM").AsDate().IsEmpty());
}

// --------------------------------------------------- refused window commands

// Esc on either page, the frame's minimise, maximise and close reach the
// refusal of both data-entry windows and change nothing.
TEST_F(BookingsWindowTest, EscAndFrameCommandsAreRefusedInBothWindows) {
  DTATABAUTOR& bookings = NewClaimFile();
  bookings.Show();
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  auto* baseRate = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
  ASSERT_NE(baseRate, nullptr);
  Pump();
  const std::string useButtons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  struct Target {
    quorvell::DataEntryWindow* window;
    gui::Window* browsePage;
    gui::Window* formPage;
  };
  const Target targets[] = {
      {&bookings, bookings.oTABAUTORBROWSE.get(), bookings.oTABAUTORFORM.get()},
      {baseRate, baseRate->oTABBZSATZBROWSE.get(), baseRate->oTABBZSATZFORM.get()},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.window->Class().Name().Name());
    auto* frame = qobject_cast<QMdiSubWindow*>(t.window->Handle());
    ASSERT_NE(frame, nullptr);
    t.window->Show();
    Pump();
    for (gui::Window* page : {t.browsePage, t.formPage}) {
      t.window->FormTabControl()->SelectTab(page->Class().Name());
      boxes.Clear();
      QWidget* target = page->Canvas();
      QApplication::sendEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      Pump();
      ASSERT_EQ(boxes.Boxes().size(), 1u) << page->Class().Name().Name();
      EXPECT_EQ(boxes.Boxes()[0].caption, "Benutzerhinweis");
      EXPECT_EQ(LastBox(), useButtons);
    }
    boxes.Clear();
    frame->showMinimized();
    Pump();
    EXPECT_EQ(LastBox(), "Kein Minimize ");
    EXPECT_FALSE(frame->isMinimized());
    boxes.Clear();
    frame->showMaximized();
    Pump();
    EXPECT_EQ(LastBox(), "Kein Maximize ");
    EXPECT_FALSE(frame->isMaximized());
    boxes.Clear();
    frame->close();
    Pump();
    EXPECT_EQ(LastBox(), useButtons);
    EXPECT_FALSE(t.window->IsDestroyed());
    EXPECT_FALSE(frame->isHidden());
  }
}

// ---------------------------------------------------------------- geometry

// The window's form in the program's font: every control inside its page,
// no two controls overlapping, every label's text fitting its control.
TEST_F(BookingsWindowTest, FormGeometry) {
  shell->Show();
  DTATABAUTOR& window = NewClaimFile();
  window.Show();
  Pump();
  // The client area is the template's 376 x 223 dialog units.
  const gui::DialogUnits units = gui::DialogBaseUnits("MS Shell Dlg", 8);
  EXPECT_EQ(window.Canvas()->size(), QSize(units.ToPixelsX(376), units.ToPixelsY(223)));
  for (gui::Window* page : {static_cast<gui::Window*>(&window), static_cast<gui::Window*>(window.oTABAUTORFORM.get())}) {
    window.oDCTABCONTROL->SelectTab(page == &window ? kBrowse : kForm);
    Pump();
    const QRect inside(QPoint(0, 0), page->Canvas()->size());
    std::vector<QWidget*> controls;
    for (QWidget* child : page->Canvas()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (gui::Window::FromHandle(child) && child->isVisibleTo(page->Canvas())) controls.push_back(child);
    ASSERT_GE(controls.size(), page == &window ? 6u : 31u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      QWidget* a = controls[i];
      const std::string name = gui::ToQString(gui::Window::FromHandle(a)->Caption()).toStdString();
      EXPECT_TRUE(inside.contains(a->geometry())) << name;
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(a->geometry().intersects(controls[j]->geometry()))
            << name << " / " << gui::ToQString(gui::Window::FromHandle(controls[j])->Caption()).toStdString();
      auto* control = dynamic_cast<gui::Control*>(gui::Window::FromHandle(a));
      if (control == nullptr || !(control->IsInstanceOf("FIXEDTEXT") || control->IsInstanceOf("PUSHBUTTON")))
        continue;
      const QString text = gui::ToQString(rt::StrTran(control->Caption(), "&", ""));
      const int margin = control->IsInstanceOf("PUSHBUTTON") ? 4 : 0;
      EXPECT_LE(QFontMetrics(a->font()).horizontalAdvance(text) + margin, a->width()) << name;
    }
  }
}

}  // namespace
}  // namespace qvtest_app
