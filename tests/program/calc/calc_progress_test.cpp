// The progress box of a calculation run: the library's painted dialog where
// the window system runs, no box where there is none, and a factory of the
// caller's own before both.
#include "program/calc/calc_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "tests/support/user_input.h"

namespace {

namespace q = quorvell;
using qvtest::ShownWindow;

TEST(CalcProgressBox, TheLibrarysPaintedDialogWhileTheWindowSystemRuns) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_program_calc";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);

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
