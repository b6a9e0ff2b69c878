// The progress box of a calculation run: the library's painted dialog where
// the window system runs, no box where there is none, and a factory of the
// caller's own before both.
#include "program/calc/calc_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "platform/gui/box.h"
#include "platform/gui/program_window.h"
#include "tests/support/user_input.h"

namespace {

namespace q = quorvell;
namespace gui = platform::gui;
using qvtest::ShownWindow;

// The window system for one test (offscreen unless told otherwise); a
// test without it has none at all.
struct WindowSystem {
  static inline int argc = 1;
  static inline char name[] = "test_program_calc";
  static inline char* argv[] = {name, nullptr};
  // Set before the application starts: members begin in this order.
  bool platformChosen = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
  }();
  QApplication app{argc, argv};
};

TEST(CalcProgressBox, TheLibrarysPaintedDialogWhileTheWindowSystemRuns) {
  WindowSystem windowSystem;

  std::unique_ptr<q::CalcProgress> box = q::MakeCalcProgress();
  box->SetCaption("Bitte warten ...");
  box->SetCount(3);
  box->EnableCancel(true);
  box->SetPointer(5);
  box->Show();
  QWidget* shown = ShownWindow("Bitte warten ...");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(box->Update(1, "Aktuelle Datensatz-Nr. 1"));
  box->SetPointer(6);
  box->EndDialog();
  EXPECT_EQ(ShownWindow("Bitte warten ..."), nullptr);
  box->EndDialog();  // a second time changes nothing

  // A factory of the caller's own comes first.
  int made = 0;
  {
    q::ScopedCalcProgressFactory factory([&made] {
      ++made;
      return q::FeedbackDrawProgress();
    });
    q::MakeCalcProgress();
  }
  EXPECT_EQ(made, 1);
}

// The wait and the error boxes of a run stand over the program's window,
// as every other box does, not in a corner of the screen.
TEST(CalcProgressBox, TheWaitAndItsErrorBoxesOpenOverTheProgramsWindow) {
  WindowSystem windowSystem;
  QWidget program;
  program.setWindowTitle("Quorvell");
  program.setGeometry(380, 280, 400, 300);
  program.show();
  program.activateWindow();
  gui::SetProgramMainWindow(&program);
  qvtest::Pump();
  const QPoint centre = program.frameGeometry().center();
  const auto over = [centre](const QRect& frame) { return (frame.center() - centre).manhattanLength() <= 4; };

  std::unique_ptr<q::CalcProgress> box = q::MakeCalcProgress();
  box->SetCaption("Bitte warten ...");
  box->SetCount(3);
  box->Show();
  QWidget* wait = ShownWindow("Bitte warten ...");
  ASSERT_NE(wait, nullptr);
  EXPECT_TRUE(over(wait->frameGeometry())) << wait->frameGeometry().x() << "," << wait->frameGeometry().y();

  // An error box while the wait is up.
  gui::QtBoxPresenter realBoxes;
  gui::ScopedBoxPresenter useReal(realBoxes);
  QRect errorFrame;
  QTimer poll;
  int rounds = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (shown != nullptr && shown->isVisible()) {
      poll.stop();
      errorFrame = shown->frameGeometry();
      shown->close();
    } else if (++rounds > 1000) {
      // A safety: a box that does not come is not waited for.
      poll.stop();
      if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != wait) modal->close();
    }
  });
  poll.start(5);
  gui::ErrorBoxSink()("Laufzeitfehler", "Numerischer Fehler");
  poll.stop();
  ASSERT_FALSE(errorFrame.isNull());
  EXPECT_TRUE(over(errorFrame)) << errorFrame.x() << "," << errorFrame.y();
  box->EndDialog();
}

// The run ends the wait and then writes the statement and hands it to the
// viewer before the program waits for input again. The window system gets
// the ended window's removal only when the program handles its pending
// work: ending the wait does that at once, so the box does not stand
// unpainted over the program while the statement is written.
TEST(CalcProgressBox, EndingTheWaitHandsItsRemovalToTheWindowSystemAtOnce) {
  WindowSystem windowSystem;

  std::unique_ptr<q::CalcProgress> box = q::MakeCalcProgress();
  box->SetCaption("Bitte warten ...");
  box->SetCount(3);
  box->Show();
  for (std::uint32_t step = 1; step <= 3; ++step) box->Update(step, "Aktuelle Datensatz-Nr.");
  // Work the window system left pending as the run ends.
  bool handled = false;
  QTimer::singleShot(0, [&handled] { handled = true; });
  box->EndDialog();
  EXPECT_EQ(ShownWindow("Bitte warten ..."), nullptr);
  EXPECT_TRUE(handled);
}

TEST(CalcProgressBox, NoBoxWithoutTheWindowSystem) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  std::unique_ptr<q::CalcProgress> box = q::MakeCalcProgress();
  box->SetCount(2);
  box->Show();
  EXPECT_FALSE(box->Update(1, "x"));
  EXPECT_FALSE(box->Update(2, "y"));
  box->EndDialog();
}

}  // namespace
