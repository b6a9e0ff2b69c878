// The terms-of-use dialog: its texts, acceptance and refusal, and the
// window commands it refuses.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "library/util/ini_file.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"
#include "program/app/pictures.h"
#include "program/app/terms_dialog.h"
#include "tests/program/app/app_fixture.h"
#include "tests/support/user_input.h"

namespace {

using namespace qvtest_app;
namespace q = quorvell;

class TermsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app->SETGLOBALS();
  }
  // Reads the "Agsb" entry of section "System" from App.ini in the test folder, opening the file
  // anew on each call so that it sees what the dialog has just written.
  std::string Agsb() const { return tessaral::IniFile(Folder() + "\\App.ini").GetString("System", "Agsb"); }
  // Compares each key of "System" upper-cased, so any spelling of the key counts. This tells a key
  // that was never written from one written with an empty value, which Agsb() alone cannot.
  bool HasAgsbKey() const {
    const auto keys = tessaral::IniFile(Folder() + "\\App.ini").GetSection("System");
    for (const auto& key : *keys)
      if (rt::Upper(key.AsString()) == "AGSB") return true;
    return false;
  }
  // Shows the modal dialog without running its modal loop, so that the
  // test never waits on it.
  static void ShowWithoutRunning(q::DLGAGSB& terms) { terms.gui::Window::Show(gui::SW_SHOWNORMAL); }
  // The caption that both refusal questions share.
  const std::string question_ = "Lizenzvereinbarung nicht akzeptiert:";
};

TEST_F(TermsTest, ShowsTheTermsFileUnderTheApplicationsCaption) {
  WriteFile("AGB.TXT", "§ 1 Geltung\r\nDiese Bedingungen gelten für jede Nutzung.\r\n"_a);
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  EXPECT_TRUE(terms->IsModal());
  EXPECT_EQ(terms->Caption(), "AGSB-Fenster für Quorvell"_a);
  EXPECT_EQ(terms->Icon(), app->icoApp.AsObject());
  EXPECT_EQ(terms->oDCTXTHINWEIS->Caption(),
            "Lesen Sie bitte die folgenden Lizenzvereinbarungen, bevor Sie fortfahren. Nutzen Sie bei Bedarf die "
            "Bildlaufleiste.");
  EXPECT_EQ(terms->oDCTXTLIZENZVEREINBARUNG->Caption(), "Lizenzvereinbarung");
  EXPECT_EQ(terms->oDCAGSBTEXT->TextValue(), "§ 1 Geltung\r\nDiese Bedingungen gelten für jede Nutzung.\r\n"_a);
  EXPECT_TRUE(terms->oDCAGSBTEXT->ReadOnly());
  auto* edit = qobject_cast<QPlainTextEdit*>(terms->oDCAGSBTEXT->Handle());
  ASSERT_NE(edit, nullptr);
  // Any policy but "always off" lets long terms be scrolled, as the hint above the field asks.
  EXPECT_NE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(terms->oDCCHECKBOXAGSB->Checked());
  EXPECT_EQ(terms->oDCCHECKBOXAGSB->Caption(), "Ich akzeptiere die Vereinbarung");
  EXPECT_FALSE(terms->LOGONOK());

  // AGSBTEXT reads the file again.
  WriteFile("AGB.TXT", "neu");
  // Calling the method by name runs it again, so the field shows the file as it is now.
  terms->send("AGSBTEXT");
  EXPECT_EQ(terms->oDCAGSBTEXT->TextValue(), "neu");
  // The dialog was never shown, so the test ends it by hand.
  terms->Destroy();
}

TEST_F(TermsTest, MissingTermsFileLeavesTheFieldEmptyAndAcceptanceWorks) {
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  EXPECT_EQ(terms->oDCAGSBTEXT->TextValue(), "");
  terms->oDCCHECKBOXAGSB->SetChecked(true);
  // Calls the button's method directly rather than clicking. With the box ticked, this path asks
  // nothing, as the empty box list shows.
  terms->PSHWEITER();
  EXPECT_TRUE(terms->LOGONOK());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TermsTest, AcceptingWritesAgsbAndEndsAtOnce) {
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  ShowWithoutRunning(*terms);
  terms->oDCCHECKBOXAGSB->SetChecked(true);
  // The dialog is shown first, so the click goes through a visible button. IsDestroyed below shows
  // that acceptance ends the dialog at once.
  terms->oCCPSHWEITER->Click();  // as the user clicks it
  EXPECT_TRUE(terms->IsDestroyed());
  EXPECT_TRUE(terms->LOGONOK());
  EXPECT_TRUE(terms->get("LOGONOK")->AsLogical());
  EXPECT_EQ(Agsb(), "1");
  EXPECT_TRUE(boxes.Boxes().empty());

  // A later acceptance writes the same value again.
  app->oIni->WPPS("System", "Agsb", "0");
  auto again = std::make_shared<q::DLGAGSB>(nullptr);
  again->oDCCHECKBOXAGSB->SetChecked(true);
  again->PSHWEITER();
  EXPECT_EQ(Agsb(), "1");
}

TEST_F(TermsTest, RefusalsAskFirstAndWriteNothing) {
  struct Case {
    const char* name;
    void (q::DLGAGSB::*button)();
    std::string question;
  };
  // A member-function pointer per case lets one loop drive both buttons through the same
  // No-then-Yes sequence.
  const Case cases[] = {{"Weiter unchecked", &q::DLGAGSB::PSHWEITER, "Möchten Sie das Programm abbrechen?"_a},
                        {"Abbrechen", &q::DLGAGSB::PSHABBRUCH, "Möchten Sie das Programm wirklich abbrechen?"_a}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case, so the count of two below covers only this case's two presses.
    boxes.Clear();
    auto terms = std::make_shared<q::DLGAGSB>(nullptr);
    ShowWithoutRunning(*terms);
    // No: the dialog stays as it was.
    boxes.Answer(gui::BoxReply::No);
    ((*terms).*c.button)();
    EXPECT_FALSE(terms->IsDestroyed());
    EXPECT_FALSE(terms->oDCCHECKBOXAGSB->Checked());
    // Yes: ended, refused.
    boxes.Answer(gui::BoxReply::Yes);
    ((*terms).*c.button)();
    EXPECT_TRUE(terms->IsDestroyed());
    EXPECT_FALSE(terms->LOGONOK());
    // One box per press, and each press asks with the same caption, text and Yes/No buttons.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const auto& box : boxes.Boxes()) {
      EXPECT_EQ(box.caption, question_);
      EXPECT_EQ(box.text, c.question);
      EXPECT_EQ(box.style & gui::kBoxButtonMask, gui::kBoxYesNo);
    }
    // Neither No nor Yes writes the key.
    EXPECT_FALSE(HasAgsbKey());
  }
}

TEST_F(TermsTest, EscAltF4AndTheCloseCommandNeverEndTheDialog) {
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  ShowWithoutRunning(*terms);
  Pump();
  // Key events go to the focused widget; if no child has focus, they go to the window itself.
  QWidget* focus = terms->Handle()->focusWidget() != nullptr ? terms->Handle()->focusWidget() : terms->Handle();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(focus, &esc);
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QApplication::sendEvent(focus, &altF4);
  terms->Handle()->close();  // the close box
  gui::Event maximise{gui::WM_SYSCOMMAND, gui::SC_MAXIMIZE};
  // A return of 1 means the dialog handled the command itself rather than passing it on to be
  // maximised.
  EXPECT_EQ(terms->Dispatch(maximise), 1);
  Pump();
  EXPECT_FALSE(terms->IsDestroyed());
  EXPECT_TRUE(terms->IsVisible());
  const std::string buttons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  // The boxes come in the order of the attempts: Esc, Alt+F4, the close box, then maximise.
  ASSERT_EQ(boxes.Boxes().size(), 4u);
  EXPECT_EQ(boxes.Boxes()[0].text, buttons);
  EXPECT_EQ(boxes.Boxes()[1].text, buttons);
  EXPECT_EQ(boxes.Boxes()[2].text, buttons);
  EXPECT_EQ(boxes.Boxes()[3].text, "Kein Maximize ");
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.caption, "Benutzerhinweis");
  terms->Destroy();
}

TEST_F(TermsTest, ModalShowEndsWithTheUsersAcceptance) {
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  // The user's clicks wait in the queue; the modal show handles them. A
  // guard ends the dialog should they go astray, so the test cannot hang.
  qvtest::PostClick(terms->oDCCHECKBOXAGSB->Handle());
  qvtest::PostClick(terms->oCCPSHWEITER->Handle());
  std::weak_ptr<q::DLGAGSB> weak = terms;
  // After 5000 ms the timer ends the dialog if it still exists. The weak_ptr makes the lambda do
  // nothing once the dialog is gone.
  QTimer::singleShot(5000, [weak] {
    if (auto t = weak.lock()) t->Destroy();
  });
  // Show runs the modal loop and returns only once the dialog has ended.
  terms->Show();
  EXPECT_TRUE(terms->LOGONOK());
  EXPECT_EQ(Agsb(), "1");
}

// By keyboard alone: Tab from the check box reaches "Weiter", and Return
// there on a question to give up answers "Nein", its default: the dialog
// stays. Both questions have "Nein" as their default.
TEST_F(TermsTest, TabFromTheCheckBoxReachesWeiterAndNeinIsTheDefaultOfGivingUp) {
  auto terms = std::make_shared<q::DLGAGSB>(nullptr);
  ShowWithoutRunning(*terms);
  terms->Handle()->activateWindow();
  Pump();
  // Focus is put on the check box explicitly, so the Tab below starts from a known widget.
  terms->oDCCHECKBOXAGSB->Handle()->setFocus(Qt::TabFocusReason);
  Pump();
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), terms->oCCPSHWEITER->Handle());

  // Return on "Weiter" asks in a real box; Return there takes its default.
  gui::QtBoxPresenter realBoxes;
  QString question;
  QString defaultButton;
  {
    // Within this scope, boxes are real QMessageBox windows instead of scripted answers.
    gui::ScopedBoxPresenter useReal(realBoxes);
    QTimer poll;
    int rounds = 0;
    // Polls every 5 ms. The first visible box is read once, guarded by the empty question, and
    // answered with Return. After 1000 rounds, about five seconds, the timer stops and closes any
    // modal widget other than the dialog.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr && box->isVisible() && question.isEmpty()) {
        question = box->text();
        if (box->defaultButton() != nullptr) defaultButton = box->defaultButton()->text();
        QTest::keyClick(box, Qt::Key_Return);
      } else if (++rounds > 1000) {
        // A safety: a box that does not come or stays is dismissed.
        poll.stop();
        if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != terms->Handle())
          modal->close();
      }
    });
    poll.start(5);
    // Blocks inside the box's modal loop until the poll answers it.
    Key(Qt::Key_Return);
    poll.stop();
  }
  EXPECT_EQ(question, gui::ToQString("Möchten Sie das Programm abbrechen?"_a));
  // The ampersand marks the button's keyboard mnemonic.
  EXPECT_EQ(defaultButton, QString("&Nein"));
  ASSERT_FALSE(terms->IsDestroyed());
  EXPECT_FALSE(terms->LOGONOK());

  boxes.Clear();
  terms->PSHWEITER();
  terms->PSHABBRUCH();
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  // Both questions, Weiter unticked and Abbrechen, make the second button the default.
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.style & gui::kBoxDefaultMask, gui::kBoxDefaultButton2);
  EXPECT_FALSE(terms->IsDestroyed());
  // The dialog was not accepted and is still open, so the test ends it.
  terms->Destroy();
}

}  // namespace
