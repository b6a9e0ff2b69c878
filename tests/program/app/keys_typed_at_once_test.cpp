// Keys the clerk types at once: an Alt letter of the bookings window and a
// date right after it, with or without a statement before, and keys typed
// while the statement's wait window stands. The keys are handed to Qt as
// the window system hands over keys that came together: one after another,
// each delivered whole (its shortcuts first) before the next, with no timer
// and no posted event handled between two of them. Every key reaches the
// window and the field it was typed for, in order.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "bookings_fixture.h"
#include "platform/gui/activation_return.h"
#include "platform/runtime/date.h"
#include "program/app/parameter_dialog.h"

namespace qvtest_app {
namespace {

using rt::Date;

struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  QString text;
};

// Alt held, the letter pressed and let go, Alt let go.
std::vector<Stroke> AltLetter(Qt::Key letter) {
  return {{Qt::Key_Alt, Qt::NoModifier, {}}, {letter, Qt::AltModifier, {}}};
}

// Digits and points as typed.
std::vector<Stroke> Typed(const char* text) {
  std::vector<Stroke> strokes;
  for (const char* c = text; *c != '\0'; ++c)
    strokes.push_back({static_cast<Qt::Key>(*c), Qt::NoModifier, QString(QLatin1Char(*c))});
  return strokes;
}

std::vector<Stroke> operator+(std::vector<Stroke> a, const std::vector<Stroke>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each key pressed and let go in the window that has the window system's
// focus (`window` where the window system gives it the keys), without
// anything else handled between the keys.
void TypeAtOnce(const std::vector<Stroke>& strokes, QWindow* fallback, QWindow* window = nullptr) {
  const auto send = [fallback, window](QEvent::Type type, const Stroke& s, Qt::KeyboardModifiers modifiers) {
    QWindow* to = window != nullptr                           ? window
                  : QGuiApplication::focusWindow() != nullptr ? QGuiApplication::focusWindow()
                                                              : fallback;
    qt_handleKeyEvent(to, type, s.key, modifiers, s.text);
  };
  for (const Stroke& s : strokes) {
    if (s.key == Qt::Key_Alt) {
      send(QEvent::KeyPress, s, Qt::NoModifier);
      continue;
    }
    send(QEvent::KeyPress, s, s.modifiers);
    send(QEvent::KeyRelease, s, s.modifiers);
  }
  // An Alt held is let go last.
  for (const Stroke& s : strokes)
    if (s.key == Qt::Key_Alt) {
      send(QEvent::KeyRelease, s, Qt::AltModifier);
      break;
    }
}

const Date kShown = Date::FromYmd(2024, 1, 1);

class KeysTypedAtOnceTest : public BookingsWindowTest {
 protected:
  void SetUp() override {
    BookingsWindowTest::SetUp();
    // The program's start installs it: a key makes its window active.
    gui::InstallActivationFollowsKeys();
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_BINARY_DIR) + "/data/system"))
      if (!std::filesystem::exists(NativePath(entry.path().filename())))
        std::filesystem::copy_file(entry.path(), NativePath(entry.path().filename()));
    MakeClaimOf10000(NativePath("AKTE.DBF"), Folder() + "\\AKTE.DBF");
    shell->Show();
    shell->ToForeground();
    window_ = Open("AKTE.DBF");
    ASSERT_NE(window_, nullptr) << LastBox();
    Pump();
    ASSERT_EQ(Field(*window_, "BDATUM").AsDate(), kShown);
  }

  QWindow* ShellWindow() const { return shell->Handle()->window()->windowHandle(); }

  // Forderung berechnen through the real parameter dialog, shown modally
  // and ended by Weiter, the real wait window and the hand-over after it;
  // the statement goes to the recording launcher. `duringTheWait` runs
  // while the wait window stands, made active as the window manager does.
  void Statement(const std::function<void(QWidget& wait)>& duringTheWait = nullptr) {
    modal.part = [](gui::DialogWindow& dialog) {
      auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
      parameters.oDCSLEBERDATUM->SetTextValue("31.03.2024");
      parameters.oDCCMBAUSGABE->SetCurrentItemNo(parameters.oDCCMBAUSGABE->FindItem("HTML-Ausgabe"));
      QTimer::singleShot(0, parameters.Handle(), [&parameters] { parameters.oCCPSHWEITER->Click(); });
      dialog.Show();
    };
    QTimer watch;
    bool typed = false;
    if (duringTheWait) {
      watch.setInterval(0);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* wait = qvtest::ShownWindow("Bitte warten ...");
        if (typed || wait == nullptr) return;
        typed = true;
        gui::ActivateAgain(wait);
        duringTheWait(*wait);
      });
      watch.start();
    }
    const std::size_t before = launcher.opened.size();
    window_->oCCPSHBERECHNEN->Click();
    watch.stop();
    modal.part = nullptr;
    ASSERT_EQ(launcher.opened.size(), before + 1) << LastBox();
    if (duringTheWait) ASSERT_TRUE(typed) << "the wait window never stood";
  }

  // Lets what the keys set going run its course, then reads the date as
  // the form's Datum holds it.
  Date DatumHeld() {
    QTest::qWait(300);
    Pump();
    return window_->oTABAUTORFORM->oDCBDATUM->GetValue().AsDate();
  }

  DTATABAUTOR* window_ = nullptr;
};

struct AltCase {
  const char* name;
  Qt::Key letter;
  bool isNew;
};
const AltCase kAltCases[] = {{"Bearbeiten", Qt::Key_E, false}, {"Neu", Qt::Key_N, true}};

class AltLetterTest : public KeysTypedAtOnceTest, public testing::WithParamInterface<AltCase> {};

// Alt+E or Alt+N and a date typed at once: the form's Datum holds the whole
// date typed; a posting edited so, saved by Alt+P typed at once too,
// stores it.
TEST_P(AltLetterTest, ADateTypedAtOnceAfterTheAltLetterLandsWhole) {
  const AltCase& c = GetParam();
  Browser(*window_).View()->setFocus();
  Pump();
  TypeAtOnce(AltLetter(c.letter) + Typed("21.2.24"), ShellWindow());
  EXPECT_EQ(DatumHeld(), Date::FromYmd(2024, 2, 21)) << window_->oTABAUTORFORM->oDCBDATUM->TextValue();
  ASSERT_FALSE(window_->ReadOnly());
  EXPECT_EQ(window_->LNEU_, c.isNew);
  if (c.isNew) return;
  TypeAtOnce(AltLetter(Qt::Key_P), ShellWindow());  // S&peichern
  QTest::qWait(300);
  Pump();
  ASSERT_TRUE(window_->ReadOnly()) << LastBox();
  EXPECT_EQ(Field(*window_, "BDATUM").AsDate(), Date::FromYmd(2024, 2, 21));
}

// A statement, its document handed to the viewer and the activation handed
// back, and at once Alt+E or Alt+N and a date: the form's Datum holds the
// whole date typed.
TEST_P(AltLetterTest, ADateTypedAtOnceAfterAStatementLandsWhole) {
  const AltCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Statement());
  TypeAtOnce(AltLetter(c.letter) + Typed("27.2.24"), ShellWindow());
  EXPECT_EQ(DatumHeld(), Date::FromYmd(2024, 2, 27)) << window_->oTABAUTORFORM->oDCBDATUM->TextValue();
  ASSERT_FALSE(window_->ReadOnly());
  EXPECT_EQ(window_->LNEU_, c.isNew);
}

// A digit typed just as the date field takes the focus, before the field has
// put its caret to the start: it keeps its place, and the digits after it
// follow it.
TEST_F(KeysTypedAtOnceTest, ADigitTypedAsTheDateFieldTakesTheFocusKeepsItsPlace) {
  QWidget* datum = window_->oTABAUTORFORM->oDCBDATUM->Handle();
  bool typed = false;
  const QMetaObject::Connection watch =
      QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        if (now != datum || typed) return;
        typed = true;
        TypeAtOnce(Typed("2"), ShellWindow());
      });
  TypeAtOnce(AltLetter(Qt::Key_E), ShellWindow());
  Pump();
  QObject::disconnect(watch);
  ASSERT_TRUE(typed);
  TypeAtOnce(Typed("1.2.24"), ShellWindow());
  EXPECT_EQ(DatumHeld(), Date::FromYmd(2024, 2, 21)) << window_->oTABAUTORFORM->oDCBDATUM->TextValue();
}

INSTANTIATE_TEST_SUITE_P(Buttons, AltLetterTest, testing::ValuesIn(kAltCases),
                         [](const testing::TestParamInfo<AltCase>& info) { return std::string(info.param.name); });

// Alt+N and a date typed while the wait window stands: once the statement
// is written, the new posting's form holds the whole date typed.
TEST_F(KeysTypedAtOnceTest, KeysTypedWhileTheWaitStandsActAfterItInOrder) {
  ASSERT_NO_FATAL_FAILURE(
      Statement([this](QWidget& wait) {
        TypeAtOnce(AltLetter(Qt::Key_N) + Typed("11.3.24"), ShellWindow(), wait.windowHandle());
      }));
  EXPECT_EQ(DatumHeld(), Date::FromYmd(2024, 3, 11)) << window_->oTABAUTORFORM->oDCBDATUM->TextValue();
  EXPECT_FALSE(window_->ReadOnly());
  EXPECT_TRUE(window_->LNEU_);
}

}  // namespace
}  // namespace qvtest_app
