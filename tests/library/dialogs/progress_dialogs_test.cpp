// The progress dialogs: steps and percentages, the cancel button handled
// inside an update, cancelling switched off, the painted bar, ending twice,
// a count of 0, the refused window commands and application modality.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include "library/dialogs/library_resources.h"
#include "library/dialogs/progress_dialogs.h"
#include "platform/gui/box.h"
#include "platform/gui/event.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"
#include "tests/support/user_input.h"

using namespace qvtest_dialogs;
using tessaral::dlgFeedback;
using tessaral::dlgFeedbackDraw;
using tessaral::dlgProgress;
using qvtest::PostClick;
using qvtest::PostEsc;

namespace {

// Builds the dialog without an owner and casts the count to the type of the dialog's own Count. It
// shows and pumps the dialog, so it is on screen before the first update.
template <class D>
std::shared_ptr<D> ShownWithCount(std::int64_t count) {
  auto dialog = std::make_shared<D>(nullptr);
  dialog->SetCount(static_cast<decltype(dialog->Count())>(count));
  dialog->Show();
  Pump();
  return dialog;
}

std::string Text(const gui::Control& control) { return control.Caption(); }

// While each test runs, message boxes go to a scripted presenter whose Boxes() records them. The
// scoped hook is dropped before the base TearDown, and presenter_ is declared first so it outlives
// that hook.
class ProgressDialogs : public LibraryStarted {
 protected:
  void SetUp() override {
    LibraryStarted::SetUp();
    boxes_ = std::make_unique<gui::ScopedBoxPresenter>(presenter_);
  }
  void TearDown() override {
    boxes_.reset();
    LibraryStarted::TearDown();
  }
  gui::ScriptedBoxPresenter presenter_;
  std::unique_ptr<gui::ScopedBoxPresenter> boxes_;
};

}  // namespace

TEST_F(ProgressDialogs, FeedbackStepsMoveBarPercentageAndTextTogether) {
  auto d = ShownWithCount<dlgFeedback>(3);
  EXPECT_EQ(d->Caption(), "Feedback");
  EXPECT_EQ(d->oDCbarFeedback->GetRange(), (gui::ProgressBar::Range{1, 100}));

  EXPECT_TRUE(d->Update(1, "A"));
  // Step 1 of 3 gives 1 × 100 / 3 = 33 in whole numbers.
  EXPECT_EQ(d->oDCbarFeedback->Position(), 33);
  EXPECT_EQ(Text(*d->oDCtxtPercent), "33 %");
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "A");
  // The bar did not move: the text stays.
  EXPECT_TRUE(d->Update(1, "B"));
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "A");
  // UpdateText changes the text without the bar having to move.
  EXPECT_TRUE(d->UpdateText("B"));
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "B");
  // Past the count: 100.
  EXPECT_TRUE(d->UpdateBar(7));
  EXPECT_EQ(Text(*d->oDCtxtPercent), "100 %");
  EXPECT_EQ(d->LastPosition(), 100u);
  d->EndDialog();

  // Step 0 first: the bar keeps 1, its least position.
  auto first = ShownWithCount<dlgFeedback>(3);
  // Step 0 would be 0 %, below the range's minimum of 1, so both the bar and the label show 1.
  first->Update(0, "Start");
  EXPECT_EQ(Text(*first->oDCtxtPercent), "1 %");
  EXPECT_EQ(Text(*first->oDCtxtFeedback), "Start");
  first->EndDialog();

  // Without Percent the template's text stays.
  auto quiet = ShownWithCount<dlgFeedback>(3);
  quiet->SetPercent(false);
  // Step 2 of 3 moves the bar to 66, but with Percent off the label keeps the template's "99 %".
  quiet->Update(2);
  EXPECT_EQ(quiet->oDCbarFeedback->Position(), 66);
  EXPECT_EQ(Text(*quiet->oDCtxtPercent), "99 %");
  quiet->EndDialog();
}

TEST_F(ProgressDialogs, AClickOnAbbruchInsideTheUpdateIsThatUpdatesAnswer) {
  {
    auto d = ShownWithCount<dlgFeedback>(3);
    EXPECT_TRUE(d->Update(1));
    ASSERT_EQ(d->oCCpshCancel->Caption(), "&Abbruch");
    // The click is only posted. It is handled when the next Update processes events, so that
    // Update already returns false, and so does each one after it.
    PostClick(d->oCCpshCancel->Handle());
    EXPECT_FALSE(d->Update(2)) << "the click is handled inside this update";
    EXPECT_FALSE(d->Update(3));
    EXPECT_FALSE(d->IsDestroyed()) << "the caller ends it";
    d->EndDialog();
  }
  {
    auto d = ShownWithCount<dlgProgress>(3);
    PostClick(d->oCCpshCancel->Handle());
    EXPECT_FALSE(d->UpdateText("x"));
    d->EndDialog();
  }
  {
    // dlgFeedbackDraw answers the other way round: false means still running, and true means
    // aborted once the Abbruch click has been handled.
    auto d = std::make_shared<dlgFeedbackDraw>(nullptr);
    d->SetCount(10);
    d->Show();
    Pump();
    EXPECT_FALSE(d->Update(1));
    PostClick(d->oCCpshAbbruch->Handle());
    EXPECT_TRUE(d->Update(2));
    EXPECT_TRUE(d->Update(3));
    d->EndDialog(0);
  }
}

TEST_F(ProgressDialogs, EscAndTheCloseBoxCancelOnlyWhileCancellingIsAllowed) {
  // Allowed: both cancel, and the dialog stays open under the job.
  auto on = ShownWithCount<dlgFeedback>(3);
  // The Esc is handled inside Update(1), which then answers false (cancelled) while the dialog
  // stays open.
  PostEsc(on->Handle());
  EXPECT_FALSE(on->Update(1)) << "Esc";
  EXPECT_FALSE(on->IsDestroyed());
  auto box = ShownWithCount<dlgProgress>(3);
  // close() sends the widget a close event, as the close box would.
  box->Handle()->close();
  EXPECT_FALSE(box->Update(1)) << "close box";
  EXPECT_FALSE(box->IsDestroyed());

  // Switched off: neither cancels nor closes.
  auto off = ShownWithCount<dlgFeedback>(3);
  // With cancelling switched off, the button is disabled, and neither Esc nor the close box stops
  // the job.
  off->SetCancel(false);
  EXPECT_FALSE(off->oCCpshCancel->IsEnabled());
  PostEsc(off->Handle());
  EXPECT_TRUE(off->Update(1)) << "Esc";
  off->Handle()->close();
  EXPECT_TRUE(off->Update(2)) << "close box";
  EXPECT_FALSE(off->IsDestroyed());
  EXPECT_TRUE(off->IsVisible());
  // True changes nothing.
  off->SetCancel(true);
  EXPECT_FALSE(off->oCCpshCancel->IsEnabled());

  for (auto* d : {on.get(), off.get()}) d->EndDialog();
  box->EndDialog();
}

TEST_F(ProgressDialogs, EndDialogActsOnce) {
  auto d = ShownWithCount<dlgFeedback>(3);
  d->EndDialog();
  EXPECT_TRUE(d->IsDestroyed());
  // The dialog ends with 99, and a second EndDialog leaves that result alone.
  EXPECT_EQ(d->Result(), 99);
  d->EndDialog();
  EXPECT_EQ(d->Result(), 99);

  auto draw = std::make_shared<dlgFeedbackDraw>(nullptr);
  draw->Show();
  // Ending marks the drawn dialog as aborted and releases its bar brush, and the first result, 5,
  // stays.
  draw->EndDialog(5);
  EXPECT_TRUE(draw->IsDestroyed());
  EXPECT_TRUE(draw->Aborted());
  EXPECT_EQ(draw->BarBrush(), nullptr);
  // The calculation ends it a second time.
  draw->EndDialog(7);
  EXPECT_EQ(draw->Result(), 5);
  // For dlgFeedbackDraw, true means aborted, so an ended dialog keeps telling the calculation to
  // stop.
  EXPECT_TRUE(draw->Update(1)) << "an ended dialog answers aborted";
}

TEST_F(ProgressDialogs, ACountOfZeroDividesNothing) {
  auto d = ShownWithCount<dlgFeedback>(0);
  // With a count of 0 no percentage is computed, and the bar keeps 1.
  EXPECT_TRUE(d->Update(5, "A"));
  EXPECT_EQ(d->oDCbarFeedback->Position(), 1) << "the bar stays at its least position";
  d->EndDialog();

  auto draw = std::make_shared<dlgFeedbackDraw>(nullptr);
  draw->Show();
  // No count was set, so nothing is painted, but the text is still updated and the dialog keeps
  // running.
  EXPECT_FALSE(draw->Update(3, "B"));
  EXPECT_EQ(draw->PaintedLength(), 0);
  EXPECT_EQ(Text(*draw->oDCtxtFeedback), "B");
  draw->EndDialog(0);
}

TEST_F(ProgressDialogs, TheDrawnBarIsPaintedInProportionAndAgainOnExpose) {
  auto d = std::make_shared<dlgFeedbackDraw>(nullptr);
  EXPECT_EQ(d->Caption(), "Laufbalken mit Abbruch-Funktion");
  d->SetCount(10);
  d->Show();
  Pump();
  const int width = d->BarWidth();
  // The bar's width is the edit's width minus 4, and the test needs more than 20 pixels for its
  // pixel checks.
  ASSERT_EQ(width, d->oDCsleFeedback->Size().width - 4);
  ASSERT_GT(width, 20);

  d->Update(5, "Buchung 5");
  // Step 5 of 10 paints half the width.
  EXPECT_EQ(d->PaintedLength(), width / 2);
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "Buchung 5");
  // The text changes at every update.
  d->Update(5, "Buchung 5a");
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "Buchung 5a");
  // Paints counts actual paintings. A repeated step with the same length changes only the text.
  EXPECT_EQ(d->Paints(), 1) << "the same length is not painted again";

  // Rendering the canvas anew (an expose) shows the kept bar.
  const QRect bar = d->BarRect();
  // grab() renders the canvas anew, so the half bar must be drawn from the kept length: blue just
  // inside it and not blue past its end.
  const QImage image = d->Canvas()->grab().toImage();
  const QColor blue = gui::Color::FromPredefined(1).ToQColor();
  EXPECT_EQ(image.pixelColor(bar.left() + 1, bar.center().y()), blue);
  EXPECT_EQ(image.pixelColor(bar.left() + width / 2 - 2, bar.center().y()), blue);
  EXPECT_NE(image.pixelColor(bar.left() + width / 2 + 2, bar.center().y()), blue);

  // A full bar is not painted; the length is recorded.
  d->Update(10);
  // Step 10 of 10 gives the full width, which is recorded in LastLength but not painted, so
  // PaintedLength stays at half.
  EXPECT_EQ(d->LastLength(), width);
  EXPECT_EQ(d->PaintedLength(), width / 2);
  d->EndDialog(0);

  // The next dialog starts from an empty bar of its own.
  auto next = std::make_shared<dlgFeedbackDraw>(nullptr);
  next->SetCount(10);
  next->Show();
  next->Update(5);
  // The new dialog paints once and reaches half the width, so no painting state is carried over
  // from the dialog before it.
  EXPECT_EQ(next->Paints(), 1);
  EXPECT_EQ(next->PaintedLength(), width / 2);
  next->EndDialog(0);
}

TEST_F(ProgressDialogs, DrawnDialogRefusesEscAndTheWindowCommandsWithANotice) {
  auto d = std::make_shared<dlgFeedbackDraw>(nullptr);
  d->SetCount(10);
  d->Show();
  Pump();
  const std::string buttons = "Benutzen Sie bitte die vorgesehenen Schaltflächen"_a;
  // Esc and the close box neither abort nor close this dialog. Update answers false (running), and
  // each shows the notice about the buttons.
  PostEsc(d->Handle());
  EXPECT_FALSE(d->Update(1)) << "Esc";
  d->Handle()->close();
  EXPECT_FALSE(d->Update(2)) << "close box";
  EXPECT_FALSE(d->IsDestroyed());
  struct Case {
    unsigned command;
    const char* text;
  };
  const Case cases[] = {{gui::SC_MAXIMIZE, "Kein Maximize "},
                        {gui::SC_MINIMIZE, "Kein Minimize "},
                        {gui::SC_SIZE, "Kein RESIZE"},
                        {gui::SC_NEXTWINDOW, "Kein Next/Previous-Fenster"},
                        {gui::SC_PREVWINDOW, "Kein Next/Previous-Fenster"}};
  for (const Case& c : cases) {
    gui::Event e{gui::WM_SYSCOMMAND, c.command, 0};
    // Each refused system command is answered with 1 and shows its own notice.
    EXPECT_EQ(d->Dispatch(e), 1) << c.text;
  }
  // Seven boxes in order: two for Esc and the close box, then one per command in the order of
  // cases.
  ASSERT_EQ(presenter_.Boxes().size(), 7u);
  EXPECT_EQ(presenter_.Boxes()[0].text, buttons);
  EXPECT_EQ(presenter_.Boxes()[1].text, buttons);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(presenter_.Boxes()[i + 2].text, cases[i].text);
  for (const auto& box : presenter_.Boxes()) {
    EXPECT_EQ(box.caption, "Benutzerhinweis");
    EXPECT_TRUE(box.owned);
  }
  EXPECT_FALSE(d->Aborted());

  // Switched off, the button does not abort either.
  d->EnableCancel(false);
  EXPECT_FALSE(d->oCCpshAbbruch->IsEnabled());
  // With cancelling disabled, calling the handler directly does not abort either.
  d->pshAbbruch();
  EXPECT_FALSE(d->Update(3));
  d->EndDialog(0);
}

TEST_F(ProgressDialogs, NextStepSetsTheEventIntervalOfAtLeastOne) {
  // The second argument is the event interval. With 4, step 3 handles no events, so the posted
  // click waits until step 4 handles it.
  auto d = std::make_shared<dlgFeedbackDraw>(nullptr, 4);
  EXPECT_EQ(d->NextStep(), 4);
  d->SetCount(100);
  d->Show();
  Pump();
  PostClick(d->oCCpshAbbruch->Handle());
  EXPECT_FALSE(d->Update(3)) << "no events handled at step 3";
  EXPECT_TRUE(d->Update(4));
  // Values below 1, whether 0 or negative, are raised to 1.
  d->SetNextStep(0);
  EXPECT_EQ(d->NextStep(), 1);
  d->SetNextStep(-3);
  EXPECT_EQ(d->NextStep(), 1);
  d->EndDialog(0);
}

TEST_F(ProgressDialogs, ShownDialogsKeepTheRestOfTheProgramFromInput) {
  auto d = ShownWithCount<dlgFeedback>(3);
  // A shown dialog is the application's active modal widget, so other windows get no input.
  EXPECT_EQ(QApplication::activeModalWidget(), d->Handle());
  d->EndDialog();
  Pump();
  auto draw = std::make_shared<dlgFeedbackDraw>(nullptr);
  draw->Show();
  Pump();
  EXPECT_EQ(QApplication::activeModalWidget(), draw->Handle());
  // Its button still works.
  PostClick(draw->oCCpshAbbruch->Handle());
  // The modal dialog's own button still works, and the click turns the next Update into true
  // (aborted).
  EXPECT_TRUE(draw->Update(1));
  draw->EndDialog(0);
  Pump();
  // Once both dialogs have ended, no modal widget is left.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ProgressDialogs, ProgressPlaysMovingPaperInThePlaceOfItsFixedText) {
  auto d = ShownWithCount<dlgProgress>(4);
  // The animation takes the place and size of oDCtxtAvi, which is hidden while it plays.
  auto* animation = d->Animation();
  ASSERT_NE(animation, nullptr);
  EXPECT_GT(animation->FrameCount(), 2);
  EXPECT_TRUE(animation->IsPlaying());
  EXPECT_FALSE(d->oDCtxtAvi->IsVisible());
  EXPECT_EQ(animation->Origin(), d->oDCtxtAvi->Origin());
  EXPECT_EQ(animation->Size(), d->oDCtxtAvi->Size());
  // Step 2 of 4 gives 50 %.
  EXPECT_TRUE(d->Update(2, "Halb"));
  EXPECT_EQ(Text(*d->oDCtxtPercent), "50 %");
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "Halb");
  d->EndDialog();
  EXPECT_EQ(d->Result(), 99);
}

TEST_F(ProgressDialogs, CreatedAndDrivenByName) {
  // Registration makes the classes known by name to ClassRegistry::Create.
  tessaral::RegisterProgressClasses();
  // The arguments are a nil owner and an event interval of 0, which is raised to 1.
  const rt::Value args[] = {rt::Value(), rt::Value(0)};
  auto object = rt::ClassRegistry::Create("DLGFEEDBACKDRAW", args);
  auto d = std::dynamic_pointer_cast<dlgFeedbackDraw>(object);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->NextStep(), 1);
  // Properties are set by name, as the runtime would set them.
  ASSERT_TRUE(d->set("COUNT", 4));
  auto icon = std::make_shared<tessaral::ICOQV1>();
  auto pointer = std::make_shared<tessaral::CURFLOSKEL>();
  ASSERT_TRUE(d->set("ICON", rt::Value(icon)));
  ASSERT_TRUE(d->set("POINTER", rt::Value(pointer)));
  ASSERT_TRUE(d->set("CAPTION", "Berechnung"));
  EXPECT_EQ(d->Icon(), icon);
  EXPECT_EQ(d->Pointer(), pointer);
  EXPECT_EQ(d->Caption(), "Berechnung");
  d->send("SHOW");
  // UPDATE by name answers false, because the drawn dialog is still running.
  EXPECT_FALSE(d->send("UPDATE", {rt::Value(2), rt::Value("Zwei")}).AsLogical());
  EXPECT_EQ(Text(*d->oDCtxtFeedback), "Zwei");
  d->send("ENABLECANCEL", {rt::Value(false)});
  EXPECT_FALSE(d->oCCpshAbbruch->IsEnabled());
  d->send("ENDDIALOG");
  // The second ENDDIALOG sent by name does nothing more.
  d->send("ENDDIALOG");
  EXPECT_TRUE(d->IsDestroyed());

  auto f = std::dynamic_pointer_cast<dlgFeedback>(rt::ClassRegistry::Create("DLGFEEDBACK", {}));
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->set("COUNT", 2));
  f->send("SHOW");
  // Step 1 of 2 gives 50 %, and true means continue for dlgFeedback.
  EXPECT_TRUE(f->send("UPDATE", {rt::Value(1), rt::Value("Eins")}).AsLogical());
  EXPECT_EQ(Text(*f->oDCtxtPercent), "50 %");
  // PSHCANCEL sent by name cancels, so the following UPDATEBAR answers false.
  f->send("PSHCANCEL");
  EXPECT_FALSE(f->send("UPDATEBAR", {rt::Value(2)}).AsLogical());
  f->send("ENDDIALOG");
  EXPECT_EQ(f->Result(), 99);
}
