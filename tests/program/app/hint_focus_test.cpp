// Where the focus stands after a box that Speichern shows about a field of
// the posting or the base rate: in that field, its text selected, so that
// what the clerk types next replaces what the box refused, also once the
// window got its focus back from the box as the window system gives it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "bookings_fixture.h"
#include "platform/gui/box.h"
#include "platform/gui/controls.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/base_rate_window.h"

namespace qvtest_app {
namespace {

// Boxes answered from the script that, as a box on the screen does, take
// the focus while they show; the window system gives it back to the window
// after the box has gone, once the program has gone on.
class FocusTakingBoxes : public gui::BoxPresenter {
 public:
  explicit FocusTakingBoxes(gui::ScriptedBoxPresenter& script) : script_(script) {}
  gui::BoxReply Show(const gui::BoxRequest& request) override {
    QPointer<QWidget> window = QApplication::activeWindow();
    {
      QWidget box;
      box.setWindowTitle("Box");
      box.show();
      box.activateWindow();
      Pump();
    }
    Pump();
    QTimer::singleShot(0, qApp, [window] {
      if (window) window->activateWindow();
    });
    return script_.Show(request);
  }
  bool Beep(unsigned sound) override { return script_.Beep(sound); }

 private:
  gui::ScriptedBoxPresenter& script_;
};

class HintFocusTest : public ShownBookingsWindowTest {
 protected:

  // Speichern by a click: the focus on the button first. Then the window
  // gets its focus back from the box.
  static void Save(quorvell::DataEntryWindow& window, gui::PushButton& button) {
    button.SetFocus();
    Pump();
    window.PSHEDIT();
    Pump();
    Pump();
  }

  // The control has the focus; an edit has its whole text selected.
  static void ExpectFocusIn(gui::Control& control) {
    EXPECT_EQ(QApplication::focusWidget(), control.Handle())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "(none)");
    if (auto* edit = dynamic_cast<gui::Edit*>(&control)) {
      const int length = static_cast<int>(edit->TextValue().size());
      EXPECT_EQ(edit->GetSelection(), (gui::Edit::Selection{0, length})) << edit->TextValue();
    }
  }

  FocusTakingBoxes takingBoxes_{boxes};
  gui::ScopedBoxPresenter scopedTakingBoxes_{takingBoxes_};
};

// Each box at Speichern of a new posting, the field it names: what was
// typed or picked, the beginning of the box's text, the control that has
// the focus afterwards.
TEST_F(HintFocusTest, AfterEachBoxOfAPostingTheFieldItNamesHasTheFocus) {
  using Form = quorvell::TABAUTORFORM;
  struct Case {
    const char* name;
    const char* type;   // BART picked; empty: none
    const char* kind;   // ZART picked; empty: none
    const char* date;   // typed into BDATUM
    const char* amount;  // typed into BBETRAG
    std::function<void(Form&)> more;  // what else was typed
    std::string box;
    std::function<gui::Control&(Form&)> field;
  };
  const Case cases[] = {
      {"no type", "", "", "01.02.2024", "1,00", nullptr, "HINWEIS ZUR BUCHUNGSART:"_a,
       [](Form& f) -> gui::Control& { return *f.oCCPSHBUCHGART; }},
      {"no date", "HF", "", "", "1,00", nullptr, "HINWEIS ZUM BUCHUNGSDATUM:",
       [](Form& f) -> gui::Control& { return *f.oDCBDATUM; }},
      {"a date that names no day", "HF", "", "31.02.2024", "1,00", nullptr, "Kein zulässiges Datum: 31.02.2024"_a,
       [](Form& f) -> gui::Control& { return *f.oDCBDATUM; }},
      {"an emptied amount", "HF", "", "01.02.2024", "", nullptr, "HINWEIS ZUM BUCHUNGSBETRAG:\r\nDas Feld ist leer",
       [](Form& f) -> gui::Control& { return *f.oDCBBETRAG; }},
      {"an amount beyond the range", "HF", "", "01.02.2024", "999.999.999,50", nullptr,
       "HINWEIS ZUM BUCHUNGSBETRAG:\r\nDer Wert liegt außerhalb des Bereichs"_a,
       [](Form& f) -> gui::Control& { return *f.oDCBBETRAG; }},
      // The places before the comma are those the save allows: nine.
      {"an amount of ten places", "HF", "", "01.02.2024", "1234567890", nullptr,
       "Keine zulässige Zahl: 1234567890\r\nDie Zahl hat höchstens 9 Stellen vor dem Komma."_a,
       [](Form& f) -> gui::Control& { return *f.oDCBBETRAG; }},
      {"an emptied rate", "HF", "BASIS", "01.02.2024", "1,00", [](Form& f) { Type(*f.oDCZSATZ, ""); },
       "HINWEIS ZUM ZINSSATZ:\r\nDas Feld ist leer",
       [](Form& f) -> gui::Control& { return *f.oDCZSATZ; }},
      {"no interest date", "HF", "BASIS", "01.02.2024", "1,00", [](Form& f) { Type(*f.oDCZSATZ, "5,00"); },
       "HINWEIS ZUM ZINSDATUM AB:", [](Form& f) -> gui::Control& { return *f.oDCZVON; }},
      {"an interest end beyond the range", "HF", "BASIS", "01.02.2024", "1,00",
       [](Form& f) {
         Type(*f.oDCZSATZ, "5,00");
         Type(*f.oDCZVON, "01.02.2024");
         Type(*f.oDCZBIS, "01.01.2070");
       },
       "HINWEIS ZUM ZINSDATUM BIS:", [](Form& f) -> gui::Control& { return *f.oDCZBIS; }},
      {"a cost of a main claim that is not there", "MK", "", "01.02.2024", "1,00",
       [](Form& f) { Type(*f.oDCZHNR, "7"); }, "Zur Hauptforderungsnummer 7 ist nicht vorhanden!",
       [](Form& f) -> gui::Control& { return *f.oDCZHNR; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DTATABAUTOR& window = NewClaimFile();
    window.Show();
    Pump();
    Form& form = *window.oTABAUTORFORM;
    window.PSHADD();
    ASSERT_FALSE(window.ReadOnly());
    if (*c.type != '\0') Pick(window, "BART", rt::Value(c.type));
    if (*c.kind != '\0') Pick(window, "ZART", rt::Value(c.kind));
    Type(*form.oDCBDATUM, c.date);
    Type(*form.oDCBBETRAG, c.amount);
    if (c.more) c.more(form);
    boxes.Clear();
    Save(window, *window.oCCPSHEDIT);
    EXPECT_FALSE(window.ReadOnly());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastBox().substr(0, c.box.size()), c.box) << LastBox();
    ExpectFocusIn(c.field(form));
    window.Destroy();
    Pump();
    app->file.clear();
  }
}

// The base rate's boxes at Speichern: the emptied rate, no date.
TEST_F(HintFocusTest, AfterEachBoxOfABaseRateTheFieldItNamesHasTheFocus) {
  Command(quorvell::IDM_MENDATA_WD_KONFIGURATION_BASISZINSSAETZE_ID);
  auto* window = dynamic_cast<quorvell::DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ")));
  ASSERT_NE(window, nullptr);
  shell->SetChild(window);
  Pump();
  quorvell::TABBZSATZFORM& form = *window->oTABBZSATZFORM;
  struct Case {
    const char* rate;
    const char* date;
    std::string box;
    gui::Edit* field;
  };
  const Case cases[] = {
      {"", "01.07.2031", "HINWEIS ZUM BASISZINSSATZ:\r\nDas Feld ist leer", form.oDCBZSATZ.get()},
      {"2,50", "", "HINWEIS ZUM BASISZINSDATUM VON:", form.oDCBZVON.get()},
  };
  window->PSHADD();
  ASSERT_FALSE(window->ReadOnly());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Type(*form.oDCBZSATZ, c.rate);
    Type(*form.oDCBZVON, c.date);
    boxes.Clear();
    Save(*window, *window->oCCPSHEDIT);
    EXPECT_FALSE(window->ReadOnly());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(LastBox().substr(0, c.box.size()), c.box) << LastBox();
    ExpectFocusIn(*c.field);
  }
}

}  // namespace
}  // namespace qvtest_app
