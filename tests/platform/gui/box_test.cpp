/*
 * Tests message boxes in three layers. The first maps BoxReply to its own codes and to Windows ids
 * and back. The second shows box classes through a ScriptedBoxPresenter, which answers from a
 * script and records each request; ScopedBoxPresenter installs it for one scope and restores the
 * previous presenter afterwards. The third runs the real QtBoxPresenter, where a polling timer
 * finds the open modal box, copies its properties into the fixture's seen struct and then answers
 * it. Each check of seen follows the ShowAndAct call whose box it describes.
 */
#include "platform/gui/box.h"

#include <functional>
#include <map>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "platform/gui/qt_text.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/recovery.h"
#include "platform/runtime/text.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;
using gui::BoxReply;

namespace {

TEST(BoxReplyTest, WindowsIdsAndBackAgree) {
  struct Case {
    BoxReply reply;
    int code;
    int windows;
  };
  // Real replies have codes 0 to 6 and Windows ids 1 to 7; NotShown is -1 and 0, and ids outside
  // the table, such as 8 or -3, map back to NotShown.
  const Case cases[] = {{BoxReply::Abort, 0, 3}, {BoxReply::Cancel, 1, 2}, {BoxReply::Ignore, 2, 5},
                        {BoxReply::No, 3, 7},    {BoxReply::Ok, 4, 1},     {BoxReply::Retry, 5, 4},
                        {BoxReply::Yes, 6, 6},   {BoxReply::NotShown, -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(gui::ReplyCode(c.reply), c.code);
    EXPECT_EQ(gui::WindowsReply(c.reply), c.windows) << c.code;
    EXPECT_EQ(gui::ReplyFromWindows(c.windows), c.reply) << c.windows;
  }
  EXPECT_EQ(gui::ReplyFromWindows(8), BoxReply::NotShown);
  EXPECT_EQ(gui::ReplyFromWindows(-3), BoxReply::NotShown);
}

// In these cases the dismiss reply follows the button set alone: OK gives Ok, a set with Cancel
// gives Cancel, Yes/No gives No, Abort/Retry/Ignore gives Ignore, and the icon bits make no
// difference.
TEST(BoxReplyTest, DismissingAnswersCancelOrNoOrOk) {
  EXPECT_EQ(gui::DismissReply(gui::kBoxOk | gui::kBoxIconInformation), BoxReply::Ok);
  EXPECT_EQ(gui::DismissReply(gui::kBoxOkCancel | gui::kBoxIconStop), BoxReply::Cancel);
  EXPECT_EQ(gui::DismissReply(gui::kBoxYesNo | gui::kBoxIconQuestion), BoxReply::No);
  EXPECT_EQ(gui::DismissReply(gui::kBoxYesNoCancel), BoxReply::Cancel);
  EXPECT_EQ(gui::DismissReply(gui::kBoxRetryCancel), BoxReply::Cancel);
  EXPECT_EQ(gui::DismissReply(gui::kBoxAbortRetryIgnore), BoxReply::Ignore);
}

TEST(ScriptedBoxPresenterTest, AnswersInOrderRecordsAndDismissesWhenTheScriptEnds) {
  // The script answers Yes, then NotShown; after it runs out, each further box gets its dismiss
  // reply, so the third, a Yes/No box, answers No.
  gui::ScriptedBoxPresenter boxes{BoxReply::Yes, BoxReply::NotShown};
  gui::ScopedBoxPresenter use(boxes);
  QWidget owner;

  gui::TEXTBOX first(&owner, "Frage:", "Weiter?", gui::kBoxYesNo | gui::kBoxIconQuestion);
  first.SetBeep(true);
  EXPECT_EQ(first.Show(), BoxReply::Yes);
  EXPECT_EQ(gui::TEXTBOX(nullptr, "a", "b", gui::kBoxOkCancel).Show(), BoxReply::NotShown);
  EXPECT_EQ(gui::TEXTBOX(nullptr, "c", "d", gui::kBoxYesNo).Show(), BoxReply::No);
  EXPECT_EQ(boxes.Pending(), 0u);

  ASSERT_EQ(boxes.Boxes().size(), 3u);
  const auto& b = boxes.Boxes()[0];
  EXPECT_EQ(b.caption, "Frage:");
  EXPECT_EQ(b.text, "Weiter?");
  // The style is recorded as the combined flags, so the Yes/No question box records 36.
  EXPECT_EQ(b.style, 36u);
  EXPECT_TRUE(b.beep);
  EXPECT_TRUE(b.owned);
  // The second box had a null owner and no SetBeep, so both flags stay false.
  EXPECT_FALSE(boxes.Boxes()[1].beep);
  EXPECT_FALSE(boxes.Boxes()[1].owned);

  // Beep returns the scripted sound result, true until SoundResult(false), and logs every sound:
  // kSoundStop is logged as 16 and kSoundSimple as 0xFFFFFFFF.
  EXPECT_TRUE(boxes.Beep(gui::kSoundStop));
  boxes.SoundResult(false);
  EXPECT_FALSE(boxes.Beep(gui::kSoundSimple));
  EXPECT_EQ(boxes.Sounds(), (std::vector<unsigned>{16u, 0xFFFFFFFFu}));
}

TEST(ScriptedBoxPresenterTest, ScopedInstallerRestoresThePreviousPresenter) {
  // Each box goes to the innermost installed presenter; leaving the inner scope reinstalls outer,
  // so each presenter records exactly one box.
  gui::ScriptedBoxPresenter outer, inner;
  gui::ScopedBoxPresenter useOuter(outer);
  {
    gui::ScopedBoxPresenter useInner(inner);
    gui::INFOBOX(nullptr, "x", "y").Show();
  }
  gui::INFOBOX(nullptr, "x", "y").Show();
  EXPECT_EQ(inner.Boxes().size(), 1u);
  EXPECT_EQ(outer.Boxes().size(), 1u);
}

TEST(BoxClassesTest, FixedBoxesCarryTheirIconAndAnOkButton) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter use(boxes);
  gui::INFOBOX(nullptr, "I", "i").Show();
  gui::WARNINGBOX(nullptr, "W", "w").Show();
  gui::ERRORBOX(nullptr, "E", "e").Show();
  gui::TEXTBOX().Show();
  ASSERT_EQ(boxes.Boxes().size(), 4u);
  // The icon styles recorded for the fixed classes are 64 for information, 48 for warning and 16
  // for error; a default TEXTBOX records 0.
  EXPECT_EQ(boxes.Boxes()[0].style, 64u);
  EXPECT_EQ(boxes.Boxes()[1].style, 48u);
  EXPECT_EQ(boxes.Boxes()[2].style, 16u);
  EXPECT_EQ(boxes.Boxes()[3].style, 0u);
  EXPECT_EQ(boxes.Boxes()[2].caption, "E");
  EXPECT_EQ(boxes.Boxes()[2].text, "e");
}

TEST(BoxClassesTest, AGoneOwnerCountsAsNone) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter use(boxes);
  auto* owner = new QWidget;
  gui::TEXTBOX box(owner, "c", "t");
  // Deleting the owner before Show makes the request count as unowned.
  delete owner;
  box.Show();
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_FALSE(boxes.Boxes()[0].owned);
}

TEST(ErrorBoxSinkTest, ErrorMsgShowsATaskModalStopBox) {
  gui::ScriptedBoxPresenter boxes;
  gui::ScopedBoxPresenter use(boxes);
  auto app = std::make_shared<rt::MinimalAppObject>();
  // UseErrorBoxes sends the app object's error messages to message boxes; AppErrorMsg then shows
  // the box and throws rt::Break.
  gui::UseErrorBoxes(*app);
  rt::SetMyAppObject(app);
  EXPECT_THROW(rt::AppErrorMsg("Fehler 1010: Ungültiges Datum: "_a), rt::Break);
  // The app object is reset so the global setting does not reach later tests.
  rt::SetMyAppObject(nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Quorvell: Fehlermeldung");
  EXPECT_EQ(boxes.Boxes()[0].text, "Fehler 1010: Ungültiges Datum: "_a);
  // The error box uses a fixed caption and style 0x2010, and it never has an owner.
  EXPECT_EQ(boxes.Boxes()[0].style, 0x2010u);
  EXPECT_FALSE(boxes.Boxes()[0].owned);
}

// The real presenter, driven by a timer that acts on the box once it is up.
class QtBoxPresenterTest : public testing::Test {
 protected:
  // Runs `act` on the first visible message box; gives up after 5 seconds by
  // rejecting whatever box is open so that a fault never hangs the suite.
  BoxReply ShowAndAct(const gui::BoxRequest& request, std::function<void(QMessageBox&)> act) {
    // The timer must be started before Show, because Show blocks in the box's modal loop; the poll
    // runs inside that loop every 5 ms.
    QTimer poll;
    int rounds = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      // Until Show has opened the box, the active modal widget is null or some other window, so
      // the poll keeps waiting.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != nullptr && box->isVisible()) {
        poll.stop();
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // NoButton stands for a box that has no default button.
        seen.defaultButton = box->defaultButton() != nullptr ? box->standardButton(box->defaultButton())
                                                             : QMessageBox::NoButton;
        seen.modality = box->windowModality();
        seen.plain = box->textFormat() == Qt::PlainText;
        seen.parented = box->parentWidget() != nullptr;
        seen.parent = box->parentWidget();
        seen.transientParent = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
        seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.width = box->width();
        seen.font = box->font();
        seen.names.clear();
        // names maps each standard button to its label and is cleared first, so it describes only
        // the latest box.
        for (QAbstractButton* button : box->buttons()) seen.names[box->standardButton(button)] = button->text();
        act(*box);
      } else if (++rounds > 1000) {
        poll.stop();
        if (auto* any = QApplication::activeModalWidget()) any->close();
        ADD_FAILURE() << "no message box appeared";
      }
    });
    poll.start(5);
    // A fresh presenter shows the box here and returns once act, or the timeout, has closed it.
    return gui::QtBoxPresenter().Show(request);
  }

  // seen keeps the last box's properties across calls, so a test that opens several boxes must
  // check each one right after its own call.
  struct Seen {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    Qt::WindowModality modality = Qt::NonModal;
    bool plain = false;
    bool parented = true;
    QWidget* parent = nullptr;
    // The window the box's native window is transient for, which window managers use to stack the
    // box.
    QWindow* transientParent = nullptr;
    bool onTop = false;
    int width = 0;
    QFont font;
    std::map<QMessageBox::StandardButton, QString> names;
  } seen;
};

// button() returns null when the box lacks that standard button, so callers must name a button in
// the box's set.
void Press(QMessageBox& box, QMessageBox::StandardButton which) { box.button(which)->click(); }

// Delivers an Escape press to the box at once, as a user's key would.
void PressEscape(QMessageBox& box) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&box, &esc);
}

TEST_F(QtBoxPresenterTest, QuestionBoxIsParentlessModalPlainAndAnswersYes) {
  // The length of 36 counts the tags, so the plain-text box shows the markup literally instead of
  // rendering it.
  const BoxReply reply = ShowAndAct({nullptr, "Frage:", "Möchten Sie <b>wirklich</b> beenden?"_a, 36, false},
                                    [](QMessageBox& box) { Press(box, QMessageBox::Yes); });
  EXPECT_EQ(reply, BoxReply::Yes);
  EXPECT_EQ(seen.caption, QString("Frage:"));
  EXPECT_EQ(seen.text, gui::ToQString("Möchten Sie <b>wirklich</b> beenden?"_a));
  EXPECT_EQ(seen.text.size(), 36);
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(seen.modality, Qt::ApplicationModal);
  EXPECT_TRUE(seen.plain);
  EXPECT_FALSE(seen.parented);
}

TEST_F(QtBoxPresenterTest, EscapeOrCloseOnAYesNoBoxCountsAsNo) {
  // Both Escape and closing the window answer No on a Yes/No box, the same as DismissReply.
  EXPECT_EQ(ShowAndAct({nullptr, "F", "t", gui::kBoxYesNo | gui::kBoxIconQuestion, false}, PressEscape),
            BoxReply::No);
  EXPECT_EQ(ShowAndAct({nullptr, "F", "t", gui::kBoxYesNo, false}, [](QMessageBox& box) { box.close(); }),
            BoxReply::No);
}

TEST_F(QtBoxPresenterTest, ButtonSetsAndIconsFollowTheStyle) {
  // Style 17 gives OK/Cancel with the critical icon; Escape answers Cancel.
  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", 17, false}, PressEscape), BoxReply::Cancel);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);

  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", 17, false}, [](QMessageBox& b) { Press(b, QMessageBox::Ok); }),
            BoxReply::Ok);

  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", gui::kBoxAbortRetryIgnore | gui::kBoxIconExclamation, false},
                       [](QMessageBox& b) { Press(b, QMessageBox::Retry); }),
            BoxReply::Retry);
  EXPECT_EQ(seen.buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  // Esc at the run-time error box goes on, never ends the program.
  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", gui::kBoxAbortRetryIgnore | gui::kBoxDefaultButton3, false}, PressEscape),
            BoxReply::Ignore);
  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", gui::kBoxAbortRetryIgnore, false}, [](QMessageBox& b) { b.close(); }),
            BoxReply::Ignore);

  // An OK-only box answers Ok to Escape.
  EXPECT_EQ(ShowAndAct({nullptr, "K", "t", gui::kBoxOk | gui::kBoxIconInformation, false}, PressEscape),
            BoxReply::Ok);
  EXPECT_EQ(seen.buttons, QMessageBox::Ok);
  EXPECT_EQ(seen.icon, QMessageBox::Information);
}

// Enter presses the default button: the first of the set, or the one the
// style names.
TEST_F(QtBoxPresenterTest, EnterPressesTheDefaultButtonTheStyleNames) {
  const auto pressEnter = [](QMessageBox& box) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
  };
  struct Case {
    unsigned style;
    QMessageBox::StandardButton button;
    BoxReply reply;
  };
  const Case cases[] = {
      {gui::kBoxAbortRetryIgnore, QMessageBox::Abort, BoxReply::Abort},
      {gui::kBoxAbortRetryIgnore | gui::kBoxDefaultButton2, QMessageBox::Retry, BoxReply::Retry},
      {gui::kBoxAbortRetryIgnore | gui::kBoxDefaultButton3, QMessageBox::Ignore, BoxReply::Ignore},
      {gui::kBoxYesNoCancel | gui::kBoxDefaultButton2, QMessageBox::No, BoxReply::No},
      // A set of two has no third button: the first stays the default.
      {gui::kBoxYesNo | gui::kBoxDefaultButton3, QMessageBox::Yes, BoxReply::Yes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Each case opens a fresh box, and SCOPED_TRACE tags any failure with the style.
    EXPECT_EQ(ShowAndAct({nullptr, "K", "t", c.style, false}, pressEnter), c.reply);
    EXPECT_EQ(seen.defaultButton, c.button);
  }
}

// A short question under a long caption: the box is wide enough for the
// caption in the title bar's bold letters, beside the window buttons.
TEST_F(QtBoxPresenterTest, TheBoxHoldsItsWholeCaption) {
  const std::string caption = "Globale Forderungsparameter unvollständig und nicht akzeptiert:"_a;
  ShowAndAct({nullptr, caption, "Weiter?", gui::kBoxYesNo | gui::kBoxIconQuestion, false}, PressEscape);
  QFont bold = seen.font;
  bold.setBold(true);
  // The box must be wider than the bold caption plus a 60-pixel margin for the title bar buttons.
  EXPECT_GT(seen.width, QFontMetrics(bold).horizontalAdvance(gui::ToQString(caption)) + 60);
}

TEST_F(QtBoxPresenterTest, AnOwnedBoxSitsOnItsOwner) {
  QWidget owner;
  owner.show();
  // Style 0 gives an OK-only box with no icon, parented to the shown owner.
  EXPECT_EQ(ShowAndAct({&owner, "K", "t", 0, false}, PressEscape), BoxReply::Ok);
  EXPECT_TRUE(seen.parented);
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST_F(QtBoxPresenterTest, ButtonsCarryTheirGermanNames) {
  using B = QMessageBox;
  struct Case {
    unsigned style;
    std::map<B::StandardButton, QString> names;
  };
  const Case cases[] = {
      {gui::kBoxYesNo, {{B::Yes, "&Ja"}, {B::No, "&Nein"}}},
      {gui::kBoxYesNoCancel, {{B::Yes, "&Ja"}, {B::No, "&Nein"}, {B::Cancel, "Abbrechen"}}},
      {gui::kBoxAbortRetryIgnore, {{B::Abort, "&Abbrechen"}, {B::Retry, "&Wiederholen"}, {B::Ignore, "&Ignorieren"}}},
      {gui::kBoxOkCancel, {{B::Ok, "OK"}, {B::Cancel, "Abbrechen"}}},
      {gui::kBoxRetryCancel, {{B::Retry, "&Wiederholen"}, {B::Cancel, "Abbrechen"}}},
      {gui::kBoxOk, {{B::Ok, "OK"}}},
  };
  for (const Case& c : cases) {
    ShowAndAct({nullptr, "K", "t", c.style, false}, PressEscape);
    EXPECT_EQ(seen.names, c.names) << c.style;
  }
}

// A box shown while a modal window is open lies above that window: it
// belongs to it, whether it has no owner or an owner the modal window blocks.
TEST_F(QtBoxPresenterTest, ABoxShownOverAModalWindowBelongsToIt) {
  QWidget main;
  main.show();
  QDialog about;
  about.setWindowModality(Qt::ApplicationModal);
  about.show();
  // The dialog must already be the active modal widget, or the reparenting checked below would not
  // happen.
  ASSERT_EQ(QApplication::activeModalWidget(), &about);

  // Both a null owner and the main window the dialog blocks are replaced by the dialog, as parent
  // and as transient parent.
  for (QWidget* owner : {static_cast<QWidget*>(nullptr), &main}) {
    EXPECT_EQ(ShowAndAct({owner, "Info", "Kein Dateneingabefenster aktiv!", gui::kBoxOk, false},
                         [](QMessageBox& b) { Press(b, QMessageBox::Ok); }),
              BoxReply::Ok);
    EXPECT_EQ(seen.parent, &about);
    EXPECT_EQ(seen.transientParent, about.windowHandle());
  }

  // An owner inside the modal window keeps the box.
  QWidget field(&about);
  // A child of the dialog is not blocked by it, so it stays the box's parent.
  EXPECT_EQ(ShowAndAct({&field, "K", "t", gui::kBoxOk, false}, PressEscape), BoxReply::Ok);
  EXPECT_EQ(seen.parent, &field);
}

// Right after a box or a wait has closed, no window is active until the
// window system gives the activation back: a box without owner shown then
// stands over the program's main window, the shell, all the same, not in
// the middle of the screen.
TEST_F(QtBoxPresenterTest, AnUnownedBoxWhileNoWindowIsActiveStandsOverTheShell) {
  auto shell = std::make_shared<gui::ShellWindow>();
  shell->Show();
  QWidget& main = *shell->Handle();
  main.setGeometry(100, 50, 500, 400);
  // Clearing the active window reproduces the gap right after a box has closed.
  QApplication::setActiveWindow(nullptr);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  QPoint centre;
  EXPECT_EQ(ShowAndAct({nullptr, "Quorvell", "Die Buchung wird gerade an einem anderen Arbeitsplatz bearbeitet.",
                        gui::kBoxOk, false},
                       [&centre](QMessageBox& b) {
                         centre = b.frameGeometry().center();
                         Press(b, QMessageBox::Ok);
                       }),
            BoxReply::Ok);
  EXPECT_EQ(seen.parent, &main);
  // The box's centre must lie within 8 pixels, as a Manhattan distance, of the shell's centre.
  EXPECT_LE((centre - main.frameGeometry().center()).manhattanLength(), 8);
  shell->Destroy();
}

// A window kept on top (the About box) is not modal: a box of the window
// below it stays on top as well, or it would open under the About box.
TEST_F(QtBoxPresenterTest, ABoxLiesAboveAWindowKeptOnTop) {
  QWidget main;
  main.show();
  EXPECT_EQ(ShowAndAct({&main, "K", "t", gui::kBoxOk, false}, PressEscape), BoxReply::Ok);
  // With no window kept on top, the box is not kept on top either.
  EXPECT_FALSE(seen.onTop);

  QWidget about;
  about.setWindowFlag(Qt::WindowStaysOnTopHint);
  about.show();
  EXPECT_EQ(ShowAndAct({&main, "Info", "Kein Dateneingabefenster aktiv!", gui::kBoxOk, false}, PressEscape),
            BoxReply::Ok);
  EXPECT_TRUE(seen.onTop);
  EXPECT_EQ(seen.parent, &main);
  // Window managers keep a box in the layer of the window it is transient
  // for: it is transient for the window on top.
  EXPECT_EQ(seen.transientParent, about.windowHandle());
}

// The window a box belongs to may close while the box is up: the box goes
// with it and counts as dismissed, nothing is freed twice.
TEST_F(QtBoxPresenterTest, ABoxWhoseWindowClosesUnderItCountsAsDismissed) {
  auto* owner = new QWidget;
  owner->show();
  // act deletes the owner while the box is up; the box goes with it, and Show returns No, the
  // dismiss reply for Yes/No.
  EXPECT_EQ(ShowAndAct({owner, "F", "t", gui::kBoxYesNo, false}, [owner](QMessageBox&) { delete owner; }),
            BoxReply::No);
}

TEST(QtBoxPresenterThreadTest, OffTheGuiThreadNoBoxIsShown) {
  BoxReply reply = BoxReply::Ok;
  bool beeped = true;
  // The presenter is built and used on a worker thread; the starting values Ok and true show that
  // both results were overwritten.
  std::thread worker([&] {
    gui::QtBoxPresenter presenter;
    reply = presenter.Show({nullptr, "c", "t", 0, false});
    beeped = presenter.Beep(gui::kSoundDefault);
  });
  worker.join();
  EXPECT_EQ(reply, BoxReply::NotShown);
  EXPECT_FALSE(beeped);
}

}  // namespace
