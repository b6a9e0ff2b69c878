// The question dialog: its form, its three answers (also Esc and the close
// box), and the yes/no question asked through it.
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "library/dialogs/library_resources.h"
#include "library/dialogs/question_dialog.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"
#include "tests/library/dialogs/modal_driver.h"
#include "tests/support/user_input.h"

using namespace qvtest_dialogs;
using tessaral::dlgQuestion;

namespace {

class QuestionDialog : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    app = dynamic_cast<rt::MinimalAppObject*>(rt::GetMyAppObject().get());
    ASSERT_NE(app, nullptr);
    app->icoApp = rt::Value(icon);
  }
  void TearDown() override {
    app->icoApp = rt::Value();
    LibraryStarted::TearDown();
  }

  rt::MinimalAppObject* app = nullptr;
  std::shared_ptr<tessaral::ICOQV1> icon = std::make_shared<tessaral::ICOQV1>();
};

// Esc as the user types it, with the focus on "&Nein".
void TypeEsc(dlgQuestion& dialog) {
  dialog.oCCpshNo->SetFocus();
  qvtest::PostEsc(dialog.Handle());
}

// What the running dialog showed.
struct QuestionSeen {
  std::string caption, question;
  QRect frame;
};

}  // namespace

TEST_F(QuestionDialog, FormCarriesTheTemplatesControlsAndTheApplicationsLook) {
  auto dialog = std::make_shared<dlgQuestion>(nullptr);
  EXPECT_EQ(dialog->Caption(), "Frage von Quorvell");
  EXPECT_EQ(dialog->Icon(), icon);
  // Without a question set, the form's own text is the question.
  EXPECT_EQ(dialog->oDCtxtMsg->Caption(), "Fixed Text");
  EXPECT_EQ(dialog->oCCpshYes->Caption(), "&Ja");
  EXPECT_EQ(dialog->oCCpshNo->Caption(), "&Nein");
  EXPECT_EQ(dialog->oCCpshCancel->Caption(), "&Abbruch");
  EXPECT_EQ(dialog->oDCicoQuestionmark->NameSym(), rt::Symbol("ICOQUESTIONMARK"));
  EXPECT_TRUE(dialog->IsModal());
  // The product name follows the application object.
  app->proName = "Tessaral-Test";
  auto renamed = std::make_shared<dlgQuestion>(nullptr);
  EXPECT_EQ(renamed->Caption(), "Frage von Tessaral-Test");
  app->proName = "Quorvell";
  // The question goes into the message control, also by name.
  renamed->set("MSG", rt::Value("Wirklich löschen?"_a));
  EXPECT_EQ(renamed->oDCtxtMsg->Caption(), "Wirklich löschen?"_a);
  dialog->Destroy();
  renamed->Destroy();
}

TEST_F(QuestionDialog, EveryWayOfAnsweringHasItsResult) {
  struct Case {
    const char* how;
    std::function<void(dlgQuestion&)> act;
    int result;
  };
  const Case cases[] = {
      {"Ja", [](dlgQuestion& d) { d.oCCpshYes->Click(); }, 1},
      {"Nein", [](dlgQuestion& d) { d.oCCpshNo->Click(); }, 0},
      {"Abbruch", [](dlgQuestion& d) { d.oCCpshCancel->Click(); }, -1},
      {"Esc", [](dlgQuestion& d) { TypeEsc(d); }, -1},
      // Dismissing the window is no "Nein".
      {"close box", [](dlgQuestion& d) { d.Handle()->close(); }, -1},
  };
  for (const Case& c : cases) {
    auto dialog = std::make_shared<dlgQuestion>(nullptr);
    ModalDriver<dlgQuestion> driver(c.act);
    dialog->Show();
    EXPECT_EQ(driver.acted, 1) << c.how;
    EXPECT_FALSE(driver.forced) << c.how;
    EXPECT_TRUE(dialog->IsDestroyed()) << c.how;
    EXPECT_EQ(dialog->Result(), c.result) << c.how;
  }
}

TEST_F(QuestionDialog, YesNoQuestionIsTrueOnlyForJa) {
  struct Case {
    std::optional<std::string> caption, question;
    int button;  // 102 Ja, 103 Nein, 104 Abbruch, 0 Esc
    bool answer;
    std::string shownCaption, shownQuestion;
  };
  const Case cases[] = {
      {"Speichern", "Änderungen speichern?"_a, 102, true, "Speichern", "Änderungen speichern?"_a},
      {"Speichern", "Änderungen speichern?"_a, 103, false, "Speichern", "Änderungen speichern?"_a},
      {"Speichern", "Änderungen speichern?"_a, 104, false, "Speichern", "Änderungen speichern?"_a},
      {std::nullopt, std::nullopt, 102, true, "Dialogfenster", "Frage?"},
      {std::nullopt, "Weiter?", 0, false, "Dialogfenster", "Weiter?"},
  };
  for (const Case& c : cases) {
    QuestionSeen seen;
    ModalDriver<dlgQuestion> driver([&](dlgQuestion& d) {
      seen.caption = d.Caption();
      seen.question = d.oDCtxtMsg->Caption();
      if (c.button == 0) {
        TypeEsc(d);
      } else {
        static_cast<gui::PushButton*>(d.ControlById(c.button))->Click();
      }
    });
    EXPECT_EQ(tessaral::Sy_YesNo_dQ_Test_(c.caption, c.question), c.answer) << c.shownQuestion;
    EXPECT_EQ(driver.acted, 1);
    EXPECT_FALSE(driver.forced);
    EXPECT_EQ(seen.caption, c.shownCaption);
    EXPECT_EQ(seen.question, c.shownQuestion);
  }
}

TEST_F(QuestionDialog, CentreFlagPutsTheQuestionInTheMiddleOfTheScreen) {
  QuestionSeen seen;
  ModalDriver<dlgQuestion> driver([&](dlgQuestion& d) {
    seen.frame = d.Handle()->frameGeometry();
    d.oCCpshNo->Click();
  });
  EXPECT_FALSE(tessaral::Sy_YesNo_dQ_Test_("Zentriert", "Mitte?", true));
  ASSERT_EQ(driver.acted, 1);
  const QRect screen = QApplication::primaryScreen()->geometry();
  // Whole-numbered halving and the window frame leave a few pixels; the
  // template alone would put the dialog in the upper-left corner.
  EXPECT_LE(std::abs(seen.frame.center().x() - screen.center().x()), 4);
  EXPECT_LE(std::abs(seen.frame.center().y() - screen.center().y()), 4);
}
