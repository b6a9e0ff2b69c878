// The library's start procedure and the dialog base: registry entries, the
// validity guard, Esc, background, key table and centring.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "library/dialogs/window_functions.h"
#include "platform/gui/controls.h"
#include "platform/gui/shell_window.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "tests/library/dialogs/dialogs_fixture.h"

using namespace qvtest_dialogs;

namespace {

// A dialog with a cancel method of its own.
class CancelDialog : public TestDialog {
 public:
  using TestDialog::TestDialog;
  // PSHCANCEL only counts its calls and does not end the dialog, so a test can tell that Esc
  // reached it and that the base did not also close the window.
  void PSHCANCEL() { ++cancels; }
  static rt::ClassInfo& StaticClass() {
    // The table is built once, on the first call, on top of dlgWindow's table, and it adds
    // PSHCANCEL under that name; TestDialog has no such entry, which is why Esc ends it while this
    // dialog only counts.
    static rt::ClassInfo info = rt::ClassTable("CANCELDIALOG", &dlgWindow::StaticClass())
                                    .Def<rt::AnswersNil<&CancelDialog::PSHCANCEL>>("PSHCANCEL");
    return info;
  }
  // Instances answer this table rather than the inherited one, so a lookup by name on a
  // CancelDialog finds PSHCANCEL.
  rt::ClassInfo& Class() const override { return StaticClass(); }
  int cancels = 0;
};

// Both events go through sendEvent, which delivers them before it returns, so the handlers have
// run when SendKey returns and the caller can check the outcome without pumping the event loop.
void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

using StartProcedure = LibraryStarted;

TEST_F(StartProcedure, FilesTheEditFontAndTheThreeBrushes) {
  // A missing global or one that is no FONT makes the cast yield null, and the ASSERT stops the
  // test before the dereferences below.
  auto font = std::dynamic_pointer_cast<gui::FONT>(tessaral::GetGlobal("EDITFONT").AsObject());
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->FaceName(), "Courier New");
  EXPECT_EQ(font->PointSize(), 9);
  // Its system font went at the start and is made again on demand.
  EXPECT_FALSE(font->HasSystemFont());
  // The rebuilt QFont reports Liberation Mono, not the Courier New the FONT keeps as its face
  // name, while the point size stays 9.
  EXPECT_EQ(font->ToQFont().family(), QString("Liberation Mono"));
  EXPECT_EQ(font->ToQFont().pointSize(), 9);

  struct Case {
    const char* key;
    gui::Color color;
  };
  // Each brush is fetched by its registry key; BRUSHNOTFOCUS is checked against predefined colour
  // 7 instead of an RGB triple.
  for (const Case& c : {Case{"BRUSHFOCUS", {200, 200, 255}}, Case{"BRUSHNOTFOCUS", gui::Color::FromPredefined(7)},
                        Case{"BRUSHWINDOW", {230, 230, 230}}}) {
    auto brush = Brush(c.key);
    ASSERT_NE(brush, nullptr) << c.key;
    EXPECT_EQ(brush->GetColor(), c.color) << c.key;
  }
  // The shut-down releases them all.
  tessaral::AxitGlobal();
  // After the shut-down the keys read as nil rather than as the released objects.
  EXPECT_TRUE(tessaral::GetGlobal("EDITFONT").IsNil());
  EXPECT_TRUE(tessaral::GetGlobal("BRUSHWINDOW").IsNil());
}

using DialogBase = LibraryStarted;

TEST_F(DialogBase, EscWithoutACancelMethodEndsTheDialogWith2) {
  // Modeless: Esc in a control of the dialog.
  auto dialog = Shown<TestDialog>();
  // Esc goes to control 101 rather than to the dialog window, so it must travel from a child
  // control up to the dialog to end it.
  SendKey(dialog->TemplateWidget(101), Qt::Key_Escape);
  EXPECT_TRUE(dialog->IsDestroyed());
  EXPECT_EQ(dialog->Result(), 2);

  // Modal: Show returns once Esc ended the dialog.
  auto modal = std::make_shared<TestDialog>(nullptr, true);
  int attempts = 0;
  // Show blocks inside the modal loop, so Esc must come from a timer; the lambda requeues itself
  // on each zero-delay tick until the dialog runs, and after 500 tries it falls through and sends
  // Esc anyway unless the dialog is already gone.
  std::function<void()> esc = [&] {
    if (!modal->IsRunning() && ++attempts < 500) return QTimer::singleShot(0, esc);
    if (!modal->IsDestroyed()) SendKey(modal->Handle(), Qt::Key_Escape);
  };
  QTimer::singleShot(0, esc);
  modal->Show();
  EXPECT_TRUE(modal->IsDestroyed());
  EXPECT_EQ(modal->Result(), 2);
}

TEST_F(DialogBase, EscRunsTheCancelMethodOnceAndLeavesTheDialogOpen) {
  auto dialog = Shown<CancelDialog>();
  // PSHCANCEL runs once for the press/release pair and the dialog stays open, because the dialog's
  // own cancel method takes the place of ending it.
  SendKey(dialog->Handle(), Qt::Key_Escape);
  EXPECT_EQ(dialog->cancels, 1);
  EXPECT_FALSE(dialog->IsDestroyed());
  // 2 in the low word with a notification code in the high word is no Esc.
  gui::Event notEsc{gui::WM_COMMAND, gui::MakeWParam(2, 1), 0};
  // Dispatch hands the message straight to the dialog with no Qt key event, and the count stays at
  // 1.
  dialog->Dispatch(notEsc);
  EXPECT_EQ(dialog->cancels, 1);
  dialog->Destroy();

  auto plain = Shown<TestDialog>();
  // The same message on a dialog without a cancel method does not end it either.
  plain->Dispatch(notEsc);
  EXPECT_FALSE(plain->IsDestroyed());
  plain->Destroy();
}

TEST_F(DialogBase, AnInvalidDialogCannotBeEnded) {
  auto dialog = Shown<TestDialog>();
  EXPECT_TRUE(dialog->Valid());
  dialog->SetValid(false);
  // With Valid false every way of ending is refused: Esc, the close box, Alt+F4 and EndDialog, and
  // the dialog stays visible.
  SendKey(dialog->Handle(), Qt::Key_Escape);
  EXPECT_FALSE(dialog->IsDestroyed()) << "Esc";
  dialog->Handle()->close();  // the close box
  // Pump lets the queued close event be handled before the check.
  Pump();
  EXPECT_FALSE(dialog->IsDestroyed()) << "close box";
  SendKey(dialog->Handle(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_FALSE(dialog->IsDestroyed()) << "Alt+F4";
  dialog->EndDialog(1);
  EXPECT_FALSE(dialog->IsDestroyed()) << "EndDialog";
  EXPECT_TRUE(dialog->IsVisible());

  // By name as a control's check does it.
  ASSERT_TRUE(dialog->set("VALID", true));
  // With VALID set through the property, EndDialog goes through and Result is the value passed, 1.
  dialog->EndDialog(1);
  EXPECT_TRUE(dialog->IsDestroyed());
  EXPECT_EQ(dialog->Result(), 1);

  // Valid again, the close box ends it.
  auto other = Shown<TestDialog>();
  other->SetValid(false);
  // Setting the flag back to true restores closing, so the guard reads the current flag at the
  // time of closing.
  other->SetValid(true);
  other->Handle()->close();
  Pump();
  EXPECT_TRUE(other->IsDestroyed());
}

TEST_F(DialogBase, BackgroundKeyTableAndCurrentControl) {
  auto dialog = Shown<TestDialog>();
  EXPECT_EQ(dialog->Background(), Brush("BRUSHWINDOW"));
  EXPECT_EQ(dialog->Canvas()->palette().color(QPalette::Window), QColor(230, 230, 230));
  EXPECT_TRUE(dialog->KeyTable().empty());
  // SetKey and the SETKEY message both append, in call order: key 13 is entry 0, key 27 entry 1,
  // and reading SETKEY yields the same two entries as an array.
  dialog->SetKey(rt::Value(13), rt::Value("erste"));
  dialog->send("SETKEY", {rt::Value(27), rt::Value("zweite")});
  ASSERT_EQ(dialog->KeyTable().size(), 2u);
  EXPECT_EQ(dialog->KeyTable()[0].first.AsInteger(), 13);
  EXPECT_EQ(dialog->KeyTable()[1].second.AsString(), "zweite");
  EXPECT_EQ(dialog->get("SETKEY")->AsArray()->size(), 2u);

  EXPECT_EQ(dialog->CurrentControl(), nullptr);
  auto label = std::make_shared<gui::FixedText>(*dialog, 100);
  dialog->SetCurrentControl(label.get());
  EXPECT_EQ(dialog->CurrentControl(), label.get());
  // Only controls may be stored.
  EXPECT_THROW(dialog->set("CURRENTCONTROL", rt::Value(rt::GetMyAppObject())), rt::RuntimeError);
  EXPECT_TRUE(dialog->set("CURRENTCONTROL", rt::Value(label)));
  // The dialog does not keep the control alive: once the last shared_ptr is gone, CurrentControl
  // reads null instead of a dangling pointer.
  label.reset();
  EXPECT_EQ(dialog->CurrentControl(), nullptr);  // gone with the control
  dialog->Destroy();
}

TEST_F(DialogBase, WithoutTheRegistryTheDialogKeepsThePlatformsBackground) {
  // The registry is cleared before the dialog exists, so there is no BRUSHWINDOW to take and
  // Background stays null.
  tessaral::AxitGlobal();
  auto dialog = Shown<TestDialog>();
  EXPECT_EQ(dialog->Background(), nullptr);
  dialog->Destroy();
}

TEST_F(DialogBase, CentresOnTheScreenForTheApplicationObject) {
  auto app = rt::GetMyAppObject();
  auto dialog = Shown<TestDialog>(app.get());
  // With the application object as owner the screen is the reference; e.g. screen width 1920 and
  // dialog width 400 give x = (1920 - 400) / 2 = 760, with integer division.
  dialog->Center();
  const gui::Dimension size = dialog->Size();
  EXPECT_EQ(dialog->Origin(), (gui::Point{(tessaral::GetScreenX() - size.width) / 2,
                                          (tessaral::GetScreenY() - size.height) / 2}));
  dialog->Destroy();
}

TEST_F(DialogBase, CentresOnItsOwnerRestoringASmallOwnerFirst) {
  auto owner = std::make_shared<gui::ShellWindow>();
  owner->SetSize({200, 100});
  owner->Show(gui::SW_SHOWMINIMIZED);
  Pump();
  ASSERT_TRUE(owner->IsIconic());
  auto dialog = Shown<TestDialog>(owner.get());
  // Center restores the iconic owner before it measures; e.g. an owner 200 wide and a dialog 120
  // wide give x = (200 - 120) / 2 = 40.
  dialog->Center();
  // The origin counts from the owner's canvas as it is now.
  EXPECT_FALSE(owner->IsIconic());
  const gui::Dimension own = owner->Size();
  const gui::Dimension size = dialog->Size();
  EXPECT_EQ(dialog->Origin(), (gui::Point{(own.width - size.width) / 2, (own.height - size.height) / 2}));
  // The restore holds after the pending events are handled.
  Pump();
  EXPECT_FALSE(owner->IsIconic());

  // A large owner is not touched.
  owner->SetSize({900, 700});
  owner->Show(gui::SW_SHOWMAXIMIZED);
  Pump();
  // Whether maximising took effect is read back rather than assumed, and the test checks only that
  // Center left that state unchanged.
  const bool maximised = owner->IsZoomed();
  // The CENTER message reaches the same centring as Center().
  dialog->send("CENTER");
  EXPECT_EQ(owner->IsZoomed(), maximised);
  Pump();
  // The expected origin uses the owner's size as read after the pump.
  EXPECT_EQ(dialog->Origin(), (gui::Point{(owner->Size().width - size.width) / 2,
                                          (owner->Size().height - size.height) / 2}));
  owner->Destroy();
}
