// Dates typed the German short way into every date field of the program
// (the posting's date, "ab Datum" and "bis Datum", the base rate's "von
// Datum", the calculation date of the parameter dialog), with the caret
// where the clerk may have left it, and dates typed one after another into
// one field: each gives the date typed, or a refusal that quotes what was
// typed; never a date that mixes typed places with those of the date shown
// before.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QApplication>
#include <QString>
#include <QTest>

#include "bookings_fixture.h"
#include "library/util/ini_file.h"
#include "platform/dbf/work_areas.h"
#include "platform/gui/controls.h"
#include "platform/runtime/date.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/base_rate_window.h"
#include "program/app/parameter_dialog.h"
#include "program/calc/buchg.h"

namespace qvtest_app {
namespace {

using rt::Date;

const Date kShown = Date::FromYmd(2024, 2, 1);     // the date each field shows
const Date kTyped = Date::FromYmd(2025, 1, 2);     // what each text names

struct TypedDate {
  const char* text;
  bool names;  // names 02.01.2025; else refused
};
// 02.01.2025 typed four ways, and a date that names no day.
const TypedDate kTypedDates[] = {
    {"2.1.25", true}, {"02.01.25", true}, {"2.1.2025", true}, {"02012025", true}, {"31.2.25", false},
};

enum class Caret { AsItStands, Selected, Start, Middle, End };
const std::pair<Caret, const char*> kCarets[] = {
    {Caret::Selected, "selected"}, {Caret::Start, "caret at the start"}, {Caret::Middle, "caret in the middle"}};

// The caret where the clerk may have left it, or the text selected (a
// click puts the caret anywhere).
void PlaceCaret(gui::Edit& edit, Caret caret) {
  switch (caret) {
    case Caret::AsItStands: break;
    case Caret::Selected: edit.SelectAll(); break;
    case Caret::Start: edit.SetSelection({0, 0}); break;
    case Caret::Middle: edit.SetSelection({4, 4}); break;
    case Caret::End: edit.SetSelection({10, 10}); break;
  }
}

// The edit takes the focus, shows the date `kShown` (as the program put it
// there), the caret stands as the clerk left it, and the text is typed key
// by key.
void TypeInto(gui::Edit& edit, Caret caret, const char* text) {
  edit.SetFocus();
  Pump();
  ASSERT_EQ(QApplication::focusWidget(), edit.Handle());
  ASSERT_EQ(edit.TextValue(), "01.02.2024");
  PlaceCaret(edit, caret);
  QTest::keyClicks(edit.Handle(), QString::fromLatin1(text));
  Pump();
}

// Dates typed one after another into one field of one window, in pairs:
// full width then short, full width twice, short then full width; each
// pair's first date follows the last of the pair before. Every one lies
// between the claim's posting and a year after the test's day.
struct InARow {
  const char* text;
  Date date;
};
const InARow kDatesInARow[] = {
    {"01022024", Date::FromYmd(2024, 2, 1)},    {"2.1.25", Date::FromYmd(2025, 1, 2)},
    {"15012025", Date::FromYmd(2025, 1, 15)},   {"16.1.25", Date::FromYmd(2025, 1, 16)},
    {"31.12.2024", Date::FromYmd(2024, 12, 31)}, {"3.1.2025", Date::FromYmd(2025, 1, 3)},
    {"31122024", Date::FromYmd(2024, 12, 31)},  {"30122024", Date::FromYmd(2024, 12, 30)},
    {"2.3.2024", Date::FromYmd(2024, 3, 2)},    {"02012025", Date::FromYmd(2025, 1, 2)},
};
const std::pair<Caret, const char*> kCaretsInARow[] = {{Caret::AsItStands, "caret as it stands"},
                                                       {Caret::Selected, "selected"},
                                                       {Caret::Start, "caret at the start"},
                                                       {Caret::Middle, "caret in the middle"},
                                                       {Caret::End, "caret at the end"}};

// The focus in the date edit, the caret placed, the date typed key by key
// and the edit left by Tab: the edit holds the date typed.
void TypeAndLeave(gui::Edit& edit, Caret caret, const InARow& typed) {
  ASSERT_EQ(QApplication::focusWidget(), edit.Handle());
  PlaceCaret(edit, caret);
  QTest::keyClicks(edit.Handle(), QString::fromLatin1(typed.text));
  Key(Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), edit.Handle());
  EXPECT_EQ(edit.GetValue().AsDate(), typed.date);
  EXPECT_EQ(edit.TextValue(), rt::DToC(typed.date));
}

// Shift+Tab back into the date edit.
void ComeBack(gui::Edit& edit) {
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), edit.Handle());
}

class TypedDatesTest : public ShownBookingsWindowTest {
 protected:
  void TearDown() override {
    platform::dbf::Areas().CloseAll();
    ShownBookingsWindowTest::TearDown();
  }

  // A claim file with one main claim dated 01.02.2024 at the base rate,
  // interest from 01.02.2024 to 31.12.2024.
  void MakeClaim(const std::string& name) {
    std::filesystem::copy_file(NativePath("FGGEN.QVD"), NativePath(name));
    quorvell::DBDATABLANC server{rt::Value(Folder() + "\\" + name)};
    quorvell::BUCHG claim;
    claim.DBDATUM_ = kShown;
    claim.CBART_ = "HF";
    claim.NHNR_ = 1;
    claim.CBTEXT_ = "Rechnung";
    claim.NBBETRAG_ = 1000.0;
    claim.CZART_ = "BASIS";
    claim.NZSATZ_ = 5.0;
    claim.DZVON_ = kShown;
    claim.DZBIS_ = Date::FromYmd(2024, 12, 31);
    claim.NZMETH_ = 3;
    ASSERT_TRUE(server.Append());
    claim.WriteFields(
        [&server](std::string_view field, const rt::Value& v) { server.FieldPut(rt::Value(rt::Symbol(field)), v); });
    ASSERT_TRUE(server.Commit());
    server.Close();
  }

  // For each caret state, the dates in a row typed pair by pair into `edit`
  // of `window`: Bearbeiten, a date typed, Tab, Shift+Tab, the next date,
  // Tab, Shift+Tab, Speichern; `stored` then reads the pair's last date.
  // `focusAfterBearbeiten`: the clerk puts the focus into the edit after
  // Bearbeiten (otherwise it stays there from the save before).
  template <typename Window, typename Stored>
  void TypePairsAcrossSaves(Window& window, gui::Edit& edit, bool focusAfterBearbeiten, const Stored& stored) {
    for (const auto& [caret, name] : kCaretsInARow) {
      for (std::size_t pair = 0; pair < std::size(kDatesInARow); pair += 2) {
        window.PSHEDIT();  // Bearbeiten
        ASSERT_FALSE(window.ReadOnly());
        if (focusAfterBearbeiten) edit.SetFocus();
        Pump();
        for (std::size_t i = pair; i < pair + 2; ++i) {
          SCOPED_TRACE(std::string(kDatesInARow[i].text) + ", " + name);
          TypeAndLeave(edit, caret, kDatesInARow[i]);
          ComeBack(edit);
        }
        boxes.Clear();
        window.PSHEDIT();  // Speichern
        ASSERT_TRUE(window.ReadOnly()) << LastBox();
        EXPECT_EQ(stored(), kDatesInARow[pair + 1].date) << name;
      }
    }
  }
};

// Bearbeiten of a posting, each of its three date fields typed with the
// caret as in the case, then Speichern: the posting holds the dates typed,
// or the save is refused with a box that quotes the text typed.
TEST_F(TypedDatesTest, ThePostingsDateFields) {
  MakeClaim("AKTE.DBF");
  DTATABAUTOR* window = Open("AKTE.DBF");
  ASSERT_NE(window, nullptr);
  window->Show();
  Pump();
  quorvell::TABAUTORFORM& form = *window->oTABAUTORFORM;
  for (const TypedDate& typed : kTypedDates) {
    for (const auto& [caret, name] : kCarets) {
      SCOPED_TRACE(std::string(typed.text) + ", " + name);
      window->PSHEDIT();  // Bearbeiten
      ASSERT_FALSE(window->ReadOnly());
      Pump();
      EXPECT_EQ(QApplication::focusWidget(), form.oDCBDATUM->Handle());
      // A date that names no day keeps the focus in its field: only the
      // posting's date is typed then.
      for (tessaral::sleStandard* edit : {form.oDCBDATUM.get(), form.oDCZVON.get(), form.oDCZBIS.get()}) {
        edit->SetRawValue__(rt::Value(kShown));
        if (typed.names || edit == form.oDCBDATUM.get()) TypeInto(*edit, caret, typed.text);
      }
      boxes.Clear();
      window->PSHEDIT();  // Speichern by its key: the focus stays in the date
      if (typed.names) {
        EXPECT_TRUE(window->ReadOnly()) << LastBox();
        for (const char* field : {"BDATUM", "ZVON", "ZBIS"}) EXPECT_EQ(Field(*window, field).AsDate(), kTyped) << field;
        continue;
      }
      EXPECT_FALSE(window->ReadOnly());
      EXPECT_EQ(LastBox(), "Kein zulässiges Datum: 31.2.25"_a);
      EXPECT_EQ(Field(*window, "BDATUM").AsDate(), kTyped);  // as the last save left it
      // Mended, the posting is saved.
      for (tessaral::sleStandard* edit : {form.oDCBDATUM.get(), form.oDCZVON.get(), form.oDCZBIS.get()})
        Type(*edit, "02.01.2025");
      window->PSHEDIT();
      ASSERT_TRUE(window->ReadOnly()) << LastBox();
    }
  }
}

// Bearbeiten of a base rate, its "von Datum" typed, then Speichern.
TEST_F(TypedDatesTest, TheBaseRatesDateField) {
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  auto* window = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
  ASSERT_NE(window, nullptr);
  shell->SetChild(window);
  Pump();
  gui::Edit& edit = *window->oTABBZSATZFORM->oDCBZVON;
  for (const TypedDate& typed : kTypedDates) {
    for (const auto& [caret, name] : kCarets) {
      SCOPED_TRACE(std::string(typed.text) + ", " + name);
      window->PSHEDIT();  // Bearbeiten
      ASSERT_FALSE(window->ReadOnly());
      edit.SetRawValue__(rt::Value(kShown));
      TypeInto(edit, caret, typed.text);
      boxes.Clear();
      window->PSHEDIT();  // Speichern
      if (typed.names) {
        EXPECT_TRUE(window->ReadOnly()) << LastBox();
        EXPECT_EQ(window->Server()->FieldGet(rt::Value(rt::Symbol("BZVON"))).AsDate(), kTyped);
        continue;
      }
      EXPECT_FALSE(window->ReadOnly());
      EXPECT_EQ(LastBox(), "Kein zulässiges Datum: 31.2.25"_a);
      Type(edit, "02.01.2025");
      window->PSHEDIT();
      ASSERT_TRUE(window->ReadOnly()) << LastBox();
    }
  }
}

// The parameter dialog's calculation date typed, then Weiter (by its key:
// the focus stays in the date): the statement is computed to the date
// typed, or the check quotes the text typed.
TEST_F(TypedDatesTest, TheCalculationDate) {
  MakeClaim("AKTE.DBF");
  app->oIniData = std::make_shared<tessaral::IniFile>(Folder() + "\\AKTE.ini");
  platform::dbf::UseOptions use;
  use.alias = "Sy_Fggen";
  use.newArea = true;
  ASSERT_TRUE(platform::dbf::Areas().Use(Folder() + "\\AKTE.DBF", use));
  clock_.Set(rt::LocalTime{Date::FromYmd(2024, 3, 5), 9, 0, 0, 0});
  for (const TypedDate& typed : kTypedDates) {
    for (const auto& [caret, name] : kCarets) {
      SCOPED_TRACE(std::string(typed.text) + ", " + name);
      auto dialog = std::dynamic_pointer_cast<quorvell::DLGFORDGPARAM>(rt::ClassRegistry::Create("DLGFORDGPARAM", {}));
      ASSERT_NE(dialog, nullptr);
      dialog->gui::Window::Show(gui::SW_SHOWNORMAL);
      dialog->ToForeground();
      Pump();
      TypeInto(*dialog->oDCSLEBERDATUM, caret, typed.text);
      boxes.Clear();
      if (!typed.names) {
        boxes.Answer(gui::BoxReply::Ok);   // the message of the check
        boxes.Answer(gui::BoxReply::Yes);  // give up
      }
      dialog->oCCPSHWEITER->Click();
      EXPECT_TRUE(dialog->IsDestroyed());
      EXPECT_EQ(dialog->LOK_, typed.names);
      if (typed.names) {
        EXPECT_TRUE(boxes.Boxes().empty()) << LastBox();
        EXPECT_EQ(dialog->DFBDATUM_, kTyped);
        continue;
      }
      ASSERT_FALSE(boxes.Boxes().empty());
      const std::string quoted = "Kein zulässiges Datum.\r\nEingabe lautet: 31.2.25\r\n"_a;
      EXPECT_EQ(boxes.Boxes()[0].text.substr(0, quoted.size()), quoted);
    }
  }
}

// Dates typed one after another into the posting's date in one window, by
// the keyboard: Bearbeiten, a date typed, Tab, Shift+Tab, the next date
// typed, Tab, Shift+Tab, Speichern (the focus stays in the date, and stays
// there through the next Bearbeiten); and again, pair by pair. Then a new
// posting, its date typed twice the same way. Each date typed replaces
// the date shown, whatever was typed there before.
TEST_F(TypedDatesTest, DatesTypedOneAfterAnotherIntoThePostingsDate) {
  MakeClaim("AKTE.DBF");
  DTATABAUTOR* window = Open("AKTE.DBF");
  ASSERT_NE(window, nullptr);
  window->Show();
  Pump();
  quorvell::TABAUTORFORM& form = *window->oTABAUTORFORM;
  gui::Edit& edit = *form.oDCBDATUM;
  TypePairsAcrossSaves(*window, edit, false, [&] { return Field(*window, "BDATUM").AsDate(); });
  // Neu: "15012025", Tab, Shift+Tab, "16.1.25", Speichern.
  for (const auto& [caret, name] : kCaretsInARow) {
    SCOPED_TRACE(name);
    window->PSHADD();
    ASSERT_FALSE(window->ReadOnly());
    Pick(*window, "BART", rt::Value("ZS"));
    Type(*form.oDCBBETRAG, "10,00");
    form.oDCBDATUM->SetFocus();
    Pump();
    TypeAndLeave(edit, caret, kDatesInARow[2]);
    ComeBack(edit);
    TypeAndLeave(edit, caret, kDatesInARow[3]);
    boxes.Clear();
    window->PSHEDIT();  // Speichern
    ASSERT_TRUE(window->ReadOnly()) << LastBox();
    EXPECT_EQ(Field(*window, "BDATUM").AsDate(), kDatesInARow[3].date);
    EXPECT_EQ(rt::AllTrim(Field(*window, "BART").AsString()), "ZS");
  }
}

// The base rate's "von Datum", dates typed one after another the same way
// in one window, across Speichern and Bearbeiten.
TEST_F(TypedDatesTest, DatesTypedOneAfterAnotherIntoTheBaseRatesDate) {
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  auto* window = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
  ASSERT_NE(window, nullptr);
  shell->SetChild(window);
  Pump();
  gui::Edit& edit = *window->oTABBZSATZFORM->oDCBZVON;
  TypePairsAcrossSaves(*window, edit, true,
                       [&] { return window->Server()->FieldGet(rt::Value(rt::Symbol("BZVON"))).AsDate(); });
}

// The parameter dialog's calculation date, dates typed one after another
// in one dialog: come back into it by Shift+Tab, or by Alt+B while the
// focus already stands in it; Weiter computes to the last date typed.
TEST_F(TypedDatesTest, DatesTypedOneAfterAnotherIntoTheCalculationDate) {
  MakeClaim("AKTE.DBF");
  app->oIniData = std::make_shared<tessaral::IniFile>(Folder() + "\\AKTE.ini");
  platform::dbf::UseOptions use;
  use.alias = "Sy_Fggen";
  use.newArea = true;
  ASSERT_TRUE(platform::dbf::Areas().Use(Folder() + "\\AKTE.DBF", use));
  clock_.Set(rt::LocalTime{Date::FromYmd(2024, 3, 5), 9, 0, 0, 0});
  enum class Entry { Backtab, AltB };
  for (const Entry entry : {Entry::Backtab, Entry::AltB}) {
    for (const auto& [caret, name] : kCaretsInARow) {
      SCOPED_TRACE(std::string(entry == Entry::AltB ? "Alt+B, " : "Shift+Tab, ") + name);
      auto dialog = std::dynamic_pointer_cast<quorvell::DLGFORDGPARAM>(rt::ClassRegistry::Create("DLGFORDGPARAM", {}));
      ASSERT_NE(dialog, nullptr);
      dialog->gui::Window::Show(gui::SW_SHOWNORMAL);
      dialog->ToForeground();
      Pump();
      gui::Edit& edit = *dialog->oDCSLEBERDATUM;
      for (const InARow& typed : kDatesInARow) {
        SCOPED_TRACE(typed.text);
        ASSERT_EQ(QApplication::focusWidget(), edit.Handle());
        if (entry == Entry::AltB) {
          // The focus stays where it stands; Alt+B names the date again.
          PlaceCaret(edit, caret);
          QTest::keyClicks(edit.Handle(), QString::fromLatin1(typed.text));
          Key(Qt::Key_B, Qt::AltModifier);
          EXPECT_EQ(edit.GetValue().AsDate(), typed.date);
          continue;
        }
        TypeAndLeave(edit, caret, typed);
        ComeBack(edit);
      }
      boxes.Clear();
      dialog->oCCPSHWEITER->Click();
      EXPECT_TRUE(dialog->IsDestroyed());
      EXPECT_TRUE(dialog->LOK_) << LastBox();
      EXPECT_EQ(dialog->DFBDATUM_, std::end(kDatesInARow)[-1].date);
    }
  }
}

}  // namespace
}  // namespace qvtest_app
