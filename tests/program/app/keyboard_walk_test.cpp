// The program by keyboard alone, as a clerk without a mouse uses it: the
// menu bar by F10 and the arrows, the base-rate window's buttons by their
// mnemonics, its form by typing, Tab and Enter, the program's end by Alt+F4
// and the question box's "&Ja". Every step is a key event to the focus
// widget, through Qt's shortcut handling, as the window system delivers it.

#include <filesystem>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app_fixture.h"
#include "bookings_fixture.h"
#include "platform/data/db_server.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/date.h"
#include "platform/runtime/text.h"
#include "program/app/base_rate_window.h"
#include "program/app/parameter_dialog.h"
#include "program/app/win_shell.h"
#include "program/calc/table_servers.h"
#include "tests/support/env.h"

namespace qvtest_app {
namespace {

using quorvell::DTATABBZSATZ;
using quorvell::WINSHELL;

// A button's mnemonic: the button shows itself pressed for a moment, as a
// click by the keyboard does, and then acts.
void Mnemonic(Qt::Key key) {
  QTest::keyClick(static_cast<QWidget*>(nullptr), key, Qt::AltModifier);
  QTest::qWait(200);
  Pump();
}

void Type(const char* text) {
  QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
  Pump();
}

QString FocusText() {
  QWidget* focus = QApplication::focusWidget();
  if (auto* button = qobject_cast<QPushButton*>(focus)) return button->text();
  return focus != nullptr ? focus->metaObject()->className() : QString("(keiner)");
}

class KeyboardWalkTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    cache_ = std::make_unique<qvtest::ScopedEnv>("XDG_CACHE_HOME", NativePath("cache"));
    for (const char* name : {"bzins.qvd", "bzins.dbt", "FGGEN.QVD"})
      std::filesystem::copy_file(std::string(QV_BINARY_DIR) + "/data/system/" + name, NativePath(name));
    app->SETGLOBALS();
    quorvell::RegisterShellWindow();
    quorvell::RegisterCalcTableServers();
    shell = std::make_shared<WINSHELL>(app.get());
    shell->Show();
    shell->ToForeground();
    Pump();
  }
  void TearDown() override {
    if (shell && !shell->IsDestroyed()) shell->Destroy();
    shell.reset();
    AppTest::TearDown();
  }

  DTATABBZSATZ* Window() const { return dynamic_cast<DTATABBZSATZ*>(shell->FirstChild(rt::Symbol("DTATABBZSATZ"))); }

  // The rate of the base-rate table valid from the date; -1 when no row
  // has that date.
  double RateFrom(rt::Date from) const {
    platform::data::DBSERVER table(rt::Value(Folder() + "\\bzins.qvd"), rt::Value(true));
    for (table.GoTop(); !table.EoF(); table.Skip()) {
      const rt::Value date = table.FieldGet(rt::Value(rt::Symbol("BZVON")));
      if (!date.IsNil() && date.AsDate() == from) return table.FieldGet(rt::Value(rt::Symbol("BZSATZ"))).AsNumber();
    }
    return -1;
  }

  std::unique_ptr<qvtest::ScopedEnv> cache_;
  std::shared_ptr<WINSHELL> shell;
};

TEST_F(KeyboardWalkTest, ABaseRateIsAddedAndTheProgramEndedWithoutAMouse) {
  ASSERT_TRUE(shell->Handle()->isActiveWindow());
  QMenuBar* bar = shell->MenuBar();
  ASSERT_NE(bar, nullptr);

  // F10, the arrows to "Konfiguration", down into it, Enter on its item.
  Key(Qt::Key_F10);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right);
  ASSERT_NE(bar->activeAction(), nullptr);
  EXPECT_EQ(bar->activeAction()->text(), QString("Konfiguration"));
  Key(Qt::Key_Down);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  ASSERT_NE(popup->activeAction(), nullptr);
  EXPECT_EQ(popup->activeAction()->text(), platform::gui::ToQString("Basissinssätze"_a));
  Key(Qt::Key_Return);
  DTATABBZSATZ* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->ReadOnly());

  // Alt+N: a new record, and the date field takes the typing.
  Mnemonic(Qt::Key_N);
  ASSERT_FALSE(window->ReadOnly());
  EXPECT_EQ(QApplication::focusWidget(), window->oTABBZSATZFORM->oDCBZVON->Handle()) << FocusText().toStdString();
  Type("01012030");
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), window->oTABBZSATZFORM->oDCBZSATZ->Handle()) << FocusText().toStdString();
  Type("5,5");
  // Tab on to "Speichern", Enter presses it: the record is saved.
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusText(), QString("Speichern"));
  Key(Qt::Key_Return);
  EXPECT_TRUE(window->ReadOnly());

  // Alt+L closes the window.
  Mnemonic(Qt::Key_L);
  EXPECT_EQ(Window(), nullptr);

  // Alt+F4 asks in a real box; "&Ja" by its mnemonic ends the program.
  gui::QtBoxPresenter realBoxes;
  gui::ScopedBoxPresenter useReal(realBoxes);
  QString question;
  QTimer poll;
  int rounds = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box->isVisible()) {
      poll.stop();
      question = box->text();
      QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_J, Qt::AltModifier);
    } else if (++rounds > 1000) {
      // A safety: a box that does not come or stays is dismissed.
      poll.stop();
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    }
  });
  poll.start(5);
  Key(Qt::Key_F4, Qt::AltModifier);
  poll.stop();
  EXPECT_EQ(question, platform::gui::ToQString("Möchten Sie das Programm wirklich beenden?"_a));
  EXPECT_TRUE(shell->IsDestroyed());
  EXPECT_TRUE(app->QuitRequested());

  EXPECT_DOUBLE_EQ(RateFrom(rt::Date::FromYmd(2030, 1, 1)), 5.5);
}

// Statements one after another by the keyboard alone: Alt+F opens the
// parameter dialog, "Weiter" ends it, the statement is computed under its
// wait window and handed to the desktop. After each the claim window's
// shell is the program's active window again, so that the next Alt+F
// reaches the button: the keys go, as the window system sends them, to the
// focus widget of the window it shows active.
TEST_F(ShownBookingsWindowTest, StatementsInARowByKeyboardLeaveTheClaimWindowActive) {
  MakeClaimOf10000(NativePath("KLAGE.DBF"), Folder() + "\\KLAGE.DBF");
  DTATABAUTOR* window = Open("KLAGE.DBF");
  ASSERT_NE(window, nullptr) << LastBox();
  shell->ToForeground();
  Pump();
  QWidget* main = shell->Handle();
  ASSERT_EQ(QApplication::activeWindow(), main);

  int dialogs = 0;
  modal.part = [&dialogs](gui::DialogWindow& dialog) {
    ++dialogs;
    auto& parameters = dynamic_cast<quorvell::DLGFORDGPARAM&>(dialog);
    // "Weiter" once the dialog runs, as the clerk presses it; the dialog
    // runs modal as on the screen, its wait and its end included.
    QTimer::singleShot(0, dialog.Handle(), [&parameters] { parameters.oCCPSHWEITER->Click(); });
    dialog.Show();
  };
  constexpr int kStatements = 3;
  for (int i = 1; i <= kStatements; ++i) {
    SCOPED_TRACE(i);
    QWidget* focus = main->focusWidget() != nullptr ? main->focusWidget() : main;
    QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
    QTest::qWait(200);
    Pump();
    ASSERT_EQ(dialogs, i) << "Alt+F opened no parameter dialog";
    EXPECT_EQ(launcher.opened.size(), static_cast<std::size_t>(i)) << LastBox();
    EXPECT_EQ(QApplication::activeWindow(), main);
  }
  modal.part = nullptr;
}

}  // namespace
}  // namespace qvtest_app
