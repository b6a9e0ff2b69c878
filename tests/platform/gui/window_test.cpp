#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QTimer>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "platform/gui/key_stroke.h"
#include "platform/gui/picture.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

// A control that records what its own Dispatch receives.
class RecordingEdit : public gui::SingleLineEdit {
 public:
  using SingleLineEdit::SingleLineEdit;
  long Dispatch(gui::Event& event) override {
    events.push_back(event);
    if (consumeKeys && event.message == gui::WM_KEYDOWN) return 1;
    return SingleLineEdit::Dispatch(event);
  }
  void FocusChange(gui::Event& event) override { focus.push_back(event.GotFocus()); }
  std::vector<gui::Event> events;
  std::vector<bool> focus;
  bool consumeKeys = false;
};

// The test form: binds the labels 100 and 102, both edits and the two
// buttons of QVTEST_WD; 106 (a label), 107 (a button) and 108 (an icon) stay
// unbound.
class TestForm : public gui::DialogWindow {
 public:
  TestForm(rt::Object* owner, bool modal)
      : DialogWindow(owner, gui::ResourceId::Library("QVTEST_WD"), modal),
        name(std::make_shared<gui::FixedText>(*this, 100)),
        nameEdit(std::make_shared<RecordingEdit>(*this, 101)),
        note(std::make_shared<gui::MultiLineEdit>(*this, 103)),
        ok(std::make_shared<gui::PushButton>(*this, 104)),
        cancel(std::make_shared<gui::PushButton>(*this, 105)) {
    ok->SetHyperLabel({"PSHOK", "&OK"});
    cancel->SetHyperLabel({"pshAbbruch", "&Abbrechen"});
  }

  void PSHOK() {
    ++okCalls;
    if (onOk) onOk();
  }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("TESTFORM", &DialogWindow::StaticClass())
                                    .Def<rt::AnswersNil<&TestForm::PSHOK>>("PSHOK");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  using DialogWindow::ReportMouseMoves;

  long Dispatch(gui::Event& event) override {
    events.push_back(event);
    if (consume && consume(event)) return 1;
    return DialogWindow::Dispatch(event);
  }
  void ButtonClick(gui::Event& event) override { clicks.push_back(event.CommandId()); }
  void EditChange(gui::Event& event) override { changes.push_back(event.CommandId()); }
  void Resize(gui::Event& event) override { sizes.push_back(event.NewSize()); }
  bool QueryClose(gui::Event&) override {
    ++queries;
    return mayClose;
  }

  std::shared_ptr<gui::FixedText> name;
  std::shared_ptr<RecordingEdit> nameEdit;
  std::shared_ptr<gui::MultiLineEdit> note;
  std::shared_ptr<gui::PushButton> ok, cancel;

  std::function<bool(const gui::Event&)> consume;
  std::function<void()> onOk;
  std::vector<gui::Event> events;
  std::vector<unsigned> clicks, changes;
  std::vector<gui::Dimension> sizes;
  int okCalls = 0;
  int queries = 0;
  bool mayClose = true;

  bool Saw(unsigned message, std::uintptr_t wParam) const {
    for (const auto& e : events)
      if (e.message == message && e.wParam == wParam) return true;
    return false;
  }
};

using qvtest::Pump;

void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool press = true) {
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, mods);
  QApplication::sendEvent(widget, &event);
}

std::shared_ptr<TestForm> ShownForm() {
  auto form = std::make_shared<TestForm>(nullptr, false);
  form->Show();
  Pump();
  return form;
}

}  // namespace

TEST(DialogWindow, TemplateControlsGetTheirPixelRectangles) {
  auto form = std::make_shared<TestForm>(nullptr, false);
  // Dialog units to pixels with the base units 6 x 13 of "MS Shell Dlg" 8.
  struct Golden {
    int id;
    QRect rect;
  };
  const Golden golden[] = {
      {100, {11, 10, 57, 20}}, {101, {75, 8, 195, 20}},  {102, {11, 34, 57, 20}},
      {103, {75, 33, 195, 41}}, {104, {63, 81, 75, 23}},  {105, {170, 81, 75, 23}},
      {106, {225, 85, 45, 16}}, {107, {11, 81, 45, 23}},  {108, {240, 3, 30, 33}},
  };
  for (const Golden& g : golden) {
    QWidget* widget = form->TemplateWidget(g.id);
    ASSERT_NE(widget, nullptr) << g.id;
    EXPECT_EQ(widget->geometry(), g.rect) << g.id;
  }
  EXPECT_EQ(form->CanvasArea(), (gui::Dimension{282, 109}));
  EXPECT_TRUE(form->HasStyle(gui::WS_SYSMENU));
  EXPECT_TRUE(form->ok->HasStyle(gui::BS_DEFPUSHBUTTON));
  EXPECT_FALSE(form->name->HasStyle(0));
  EXPECT_EQ(form->Caption(), "Prüfung der Größe"_a);
  EXPECT_EQ(form->Handle()->font().family(), QString("Liberation Sans"));
  EXPECT_EQ(form->Handle()->font().pointSize(), 8);
  // The platform's origin of a control: its lower-left corner, y upwards.
  EXPECT_EQ(form->ok->Origin(), (gui::Point{63, 109 - 81 - 23}));
  EXPECT_EQ(form->ok->Size(), (gui::Dimension{75, 23}));
}

TEST(DialogWindow, TabOrderAndZOrderFollowTheTemplate) {
  auto form = ShownForm();
  // Tab stops in template order; 107 has no WS_TABSTOP, labels take no focus.
  std::vector<int> order;
  QWidget* first = form->TemplateWidget(101);
  QWidget* w = first;
  do {
    for (int id : {101, 103, 104, 105, 107})
      if (form->TemplateWidget(id) == w) order.push_back(id);
    w = w->nextInFocusChain();
  } while (w != first && order.size() < 10);
  std::vector<int> tabStops;
  for (int id : order)
    if (form->TemplateWidget(id)->focusPolicy() & Qt::TabFocus) tabStops.push_back(id);
  EXPECT_EQ(tabStops, (std::vector<int>{101, 103, 104, 105}));
  EXPECT_EQ(form->TemplateWidget(107)->focusPolicy(), Qt::ClickFocus);

  // The first control is the top of the z-order.
  const QObjectList children = form->Handle()->children();
  std::vector<int> stack;  // bottom first
  for (QObject* child : children)
    for (int id = 100; id <= 108; ++id)
      if (form->TemplateWidget(id) == child) stack.push_back(id);
  EXPECT_EQ(stack, (std::vector<int>{108, 107, 106, 105, 104, 103, 102, 101, 100}));

  // "&Name:" leads to the edit after it; "Notiz:" shows as it is.
  auto* label = qobject_cast<QLabel*>(form->TemplateWidget(100));
  EXPECT_EQ(label->buddy(), form->TemplateWidget(101));
  EXPECT_EQ(form->name->Caption(), "&Name:");
  EXPECT_EQ(qobject_cast<QLabel*>(form->TemplateWidget(106))->alignment() & Qt::AlignRight, Qt::AlignRight);
  form->Destroy();
}

TEST(DialogWindow, UnboundControlsShowAndReportToTheOwner) {
  auto form = ShownForm();
  EXPECT_TRUE(form->TemplateWidget(106)->isVisible());
  EXPECT_EQ(qobject_cast<QLabel*>(form->TemplateWidget(106))->text(), QString("ungebunden"));
  EXPECT_TRUE(form->TemplateWidget(107)->isVisible());
  EXPECT_FALSE(form->TemplateWidget(108)->isVisible());  // NOT WS_VISIBLE
  EXPECT_FALSE(qobject_cast<QLabel*>(form->TemplateWidget(108))->pixmap().isNull());
  EXPECT_EQ(form->ControlById(107), nullptr);

  // An unbound button's click goes to ButtonClick with its id.
  qobject_cast<QPushButton*>(form->TemplateWidget(107))->click();
  EXPECT_EQ(form->clicks, (std::vector<unsigned>{107}));
  form->Destroy();
}

TEST(DialogWindow, PushButtonCallsTheMethodOfItsName) {
  auto form = ShownForm();
  form->ok->Click();
  EXPECT_EQ(form->okCalls, 1);
  EXPECT_TRUE(form->clicks.empty());
  ASSERT_TRUE(form->Saw(gui::WM_COMMAND, gui::MakeWParam(104, gui::BN_CLICKED)));
  EXPECT_EQ(form->events.back().control, form->ok.get());

  // No method PSHABBRUCH on the form: ButtonClick instead.
  form->cancel->Click();
  EXPECT_EQ(form->clicks, (std::vector<unsigned>{105}));

  // A Dispatch override sees the click first and may consume it.
  form->consume = [](const gui::Event& e) { return e.message == gui::WM_COMMAND; };
  form->ok->Click();
  EXPECT_EQ(form->okCalls, 1);
  form->Destroy();
}

TEST(DialogWindow, BindingChecksTheTemplate) {
  auto form = std::make_shared<TestForm>(nullptr, false);
  EXPECT_THROW(gui::PushButton(*form, 104), rt::RuntimeError);     // already bound
  EXPECT_THROW(gui::PushButton(*form, 999), rt::RuntimeError);     // not in the template
  EXPECT_THROW(gui::SingleLineEdit(*form, 106), rt::RuntimeError);  // a label, not an edit
  {
    gui::PushButton help(*form, 107);
    EXPECT_EQ(form->ControlById(107), &help);
    EXPECT_EQ(help.Caption(), "Hilfe");
  }
  EXPECT_EQ(form->ControlById(107), nullptr);
}

TEST(DialogWindow, ConsumingTheSystemCloseKeepsTheDialogOpen) {
  auto form = ShownForm();
  form->consume = [](const gui::Event& e) { return e.message == gui::WM_SYSCOMMAND && e.wParam == gui::SC_CLOSE; };
  form->Handle()->close();  // the close box
  Pump();
  EXPECT_TRUE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_CLOSE));
  EXPECT_EQ(form->queries, 0);
  EXPECT_FALSE(form->IsDestroyed());
  EXPECT_TRUE(form->IsVisible());

  form->nameEdit->SetFocus();
  SendKey(form->nameEdit->Handle(), Qt::Key_F4, Qt::AltModifier);  // Alt+F4
  EXPECT_EQ(std::count_if(form->events.begin(), form->events.end(),
                          [](const gui::Event& e) { return e.wParam == gui::SC_CLOSE; }),
            2);
  EXPECT_TRUE(form->IsVisible());

  // Without the override the close command asks QueryClose, then closes.
  form->consume = nullptr;
  form->mayClose = false;
  form->Handle()->close();
  EXPECT_EQ(form->queries, 1);
  EXPECT_TRUE(form->IsVisible());
  form->mayClose = true;
  QPointer<QWidget> widget = form->Handle();
  widget->close();
  EXPECT_EQ(form->queries, 2);
  EXPECT_TRUE(form->IsDestroyed());
  Pump();
  EXPECT_TRUE(widget.isNull());
  EXPECT_EQ(form->Handle(), nullptr);
}

TEST(DialogWindow, EscIsTheCancelCommandAndEndsNothingByItself) {
  auto form = ShownForm();
  // From a bound control and from one no class binds.
  form->nameEdit->SetFocus();
  SendKey(form->nameEdit->Handle(), Qt::Key_Escape);
  form->TemplateWidget(107)->setFocus();
  SendKey(form->TemplateWidget(107), Qt::Key_Escape);
  EXPECT_EQ(std::count_if(form->events.begin(), form->events.end(),
                          [](const gui::Event& e) {
                            return e.message == gui::WM_COMMAND && e.wParam == gui::IDCANCEL && e.lParam == 0;
                          }),
            2);
  EXPECT_TRUE(form->IsVisible());
  EXPECT_FALSE(form->IsDestroyed());
  form->Destroy();
}

TEST(DialogWindow, ModalShowReturnsWhenTheDialogEnds) {
  auto form = std::make_shared<TestForm>(nullptr, true);
  bool wasRunning = false;
  bool wasModal = false;
  form->onOk = [&] {
    wasRunning = form->IsRunning();
    wasModal = QApplication::activeModalWidget() == form->Handle();
    form->EndDialog(7);
  };
  QTimer::singleShot(0, form->ok->Handle(), [&] { form->ok->Click(); });
  form->Show();  // returns once PSHOK has ended the dialog
  EXPECT_TRUE(wasRunning);
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(form->Result(), 7);
  EXPECT_TRUE(form->IsDestroyed());
  EXPECT_FALSE(form->IsRunning());

  // Ended through the close box: the result stays what it was.
  auto second = std::make_shared<TestForm>(nullptr, true);
  QTimer::singleShot(0, second->Handle(), [&] { second->Handle()->close(); });
  second->Show();
  EXPECT_EQ(second->Result(), 0);
  EXPECT_TRUE(second->IsDestroyed());
}

TEST(DialogWindow, ModalShowEndsWhenTheOwnerGoes) {
  auto owner = ShownForm();
  auto owned = std::make_shared<TestForm>(owner.get(), true);
  QTimer::singleShot(0, owner->Handle(), [&] { owner->Destroy(); });
  owned->Show();
  EXPECT_TRUE(owned->IsDestroyed());
  EXPECT_FALSE(owned->IsRunning());

  // Qt deleting the owner's widget ends the wait as well.
  auto owner2 = ShownForm();
  auto owned2 = std::make_shared<TestForm>(owner2.get(), true);
  QTimer::singleShot(0, [&] { delete owner2->Handle(); });
  owned2->Show();
  EXPECT_FALSE(owned2->IsRunning());
  EXPECT_EQ(owned2->Handle(), nullptr);
  EXPECT_TRUE(owned2->IsDestroyed());
  // Both are gone for good once nobody holds them.
  std::weak_ptr<TestForm> weakOwner = owner2;
  owned2.reset();
  owner2.reset();
  EXPECT_TRUE(weakOwner.expired());
}

TEST(DialogWindow, ShownWindowLivesWithoutItsMaker) {
  std::weak_ptr<TestForm> weak;
  {
    auto form = std::make_shared<TestForm>(nullptr, false);
    weak = form;
    form->Show();
  }
  ASSERT_FALSE(weak.expired());
  weak.lock()->EndDialog(1);
  EXPECT_TRUE(weak.expired());
}

TEST(DialogWindow, OwnedDialogsGoWithTheirOwner) {
  auto owner = ShownForm();
  auto owned = std::make_shared<TestForm>(owner.get(), false);
  owned->Show();
  EXPECT_EQ(owned->Owner(), owner.get());
  EXPECT_EQ(owned->OwnerWindow(), owner.get());
  EXPECT_TRUE(owned->Handle()->isWindow());
  owner->Destroy();
  EXPECT_TRUE(owned->IsDestroyed());
  Pump();
  owner.reset();
  EXPECT_EQ(owned->Owner(), nullptr);

  // The application object may own a dialog; it is no window.
  auto app = rt::GetMyAppObject();
  auto appOwned = std::make_shared<TestForm>(app.get(), false);
  EXPECT_EQ(appOwned->Owner(), app.get());
  EXPECT_EQ(appOwned->OwnerWindow(), nullptr);
  EXPECT_EQ(appOwned->Handle()->parentWidget(), nullptr);
}

TEST(Window, OriginCountsUpwardsFromTheOwnersCanvas) {
  auto owner = ShownForm();
  auto owned = std::make_shared<TestForm>(owner.get(), false);
  owned->Show();
  owned->SetOrigin({20, 30});
  const QRect canvas(owner->Canvas()->mapToGlobal(QPoint(0, 0)), owner->Canvas()->size());
  const QRect frame = owned->Handle()->frameGeometry();
  EXPECT_EQ(frame.left(), canvas.left() + 20);
  EXPECT_EQ(frame.top() + frame.height(), canvas.top() + canvas.height() - 30);
  EXPECT_EQ(owned->Origin(), (gui::Point{20, 30}));

  // A control: lower-left corner, y upwards, in its owner's canvas.
  owner->ok->SetOrigin({5, 6});
  EXPECT_EQ(owner->ok->Handle()->geometry().topLeft(), QPoint(5, 109 - 6 - 23));
  // A new size keeps the upper-left corner.
  owner->ok->SetSize({40, 30});
  EXPECT_EQ(owner->ok->Handle()->geometry(), QRect(5, 109 - 6 - 23, 40, 30));
  EXPECT_EQ(owner->ok->Origin(), (gui::Point{5, -1}));

  // A dialog the user cannot resize still takes a size from code.
  owned->SetSize({300, 120});
  EXPECT_EQ(owned->CanvasArea(), (gui::Dimension{300 - (owned->Size().width - owned->CanvasArea().width), 120 -
                                                 (owned->Size().height - owned->CanvasArea().height)}));
  EXPECT_EQ(owned->Size(), (gui::Dimension{300, 120}));
  owned->Destroy();
  owner->Destroy();
}

TEST(Window, KeysReachTheFocusControlWithVirtualKeyCodes) {
  auto form = ShownForm();
  QWidget* plain = form->TemplateWidget(101);
  RecordingEdit* edit = form->nameEdit.get();
  ASSERT_EQ(edit->Handle(), plain);
  edit->SetFocus();
  Pump();

  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    unsigned message;
    unsigned vk;
    unsigned modifiers;
  };
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, gui::WM_KEYDOWN, 'A', 0},
      {Qt::Key_A, Qt::ShiftModifier, gui::WM_KEYDOWN, 'A', gui::kModShift},
      {Qt::Key_7, Qt::NoModifier, gui::WM_KEYDOWN, '7', 0},
      {Qt::Key_7, Qt::KeypadModifier, gui::WM_KEYDOWN, gui::VK_NUMPAD0 + 7, 0},
      {Qt::Key_F2, Qt::ControlModifier, gui::WM_KEYDOWN, gui::VK_F1 + 1, gui::kModControl},
      {Qt::Key_Return, Qt::NoModifier, gui::WM_KEYDOWN, gui::VK_RETURN, 0},
      {Qt::Key_Delete, Qt::NoModifier, gui::WM_KEYDOWN, gui::VK_DELETE, 0},
      {Qt::Key_Up, Qt::NoModifier, gui::WM_KEYDOWN, gui::VK_UP, 0},
      {Qt::Key_Menu, Qt::NoModifier, gui::WM_KEYDOWN, gui::VK_APPS, 0},
      {Qt::Key_F1, Qt::ShiftModifier, gui::WM_KEYDOWN, gui::VK_F1, gui::kModShift},
      {Qt::Key_X, Qt::AltModifier, gui::WM_SYSKEYDOWN, 'X', gui::kModAlt},
      {Qt::Key_Adiaeresis, Qt::NoModifier, gui::WM_KEYDOWN, gui::VK_OEM_7, 0},
  };
  for (const Case& c : cases) {
    edit->events.clear();
    form->events.clear();
    SendKey(plain, c.key, c.mods);
    // The dialog manager's question comes first, with the same key.
    ASSERT_EQ(edit->events.size(), 2u) << c.key;
    EXPECT_EQ(edit->events[0].message, gui::WM_GETDLGCODE) << c.key;
    EXPECT_EQ(edit->events[0].wParam, c.vk) << c.key;
    const gui::Event& e = edit->events[1];
    EXPECT_EQ(e.message, c.message) << c.key;
    EXPECT_EQ(e.KeyCode(), c.vk) << c.key;
    EXPECT_EQ(e.modifiers, c.modifiers) << c.key;
    EXPECT_EQ((e.lParam >> 29) & 1, (c.mods & Qt::AltModifier) ? 1 : 0) << c.key;
    // The form does not see its control's keys, not even those the edit
    // leaves to its parents.
    for (const auto& fe : form->events) EXPECT_NE(fe.message, gui::WM_KEYDOWN) << c.key;
  }
  edit->events.clear();
  SendKey(plain, Qt::Key_B, Qt::NoModifier, false);
  ASSERT_EQ(edit->events.size(), 1u);
  EXPECT_EQ(edit->events[0].message, gui::WM_KEYUP);
  EXPECT_EQ(static_cast<std::uint32_t>(edit->events[0].lParam) >> 30, 3u);

  // Typing reaches the edit unless the key is consumed.
  auto* line = qobject_cast<QLineEdit*>(plain);
  line->clear();
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, "q");
  QApplication::sendEvent(line, &typed);
  EXPECT_EQ(line->text(), QString("q"));
  edit->consumeKeys = true;
  QKeyEvent blocked(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, "w");
  QApplication::sendEvent(line, &blocked);
  EXPECT_EQ(line->text(), QString("q"));
  form->Destroy();
}

TEST(Window, FocusMouseAndChangesAreReported) {
  auto form = ShownForm();
  auto edit = form->nameEdit;
  form->TemplateWidget(105)->setFocus();
  edit->focus.clear();
  edit->SetFocus();
  form->TemplateWidget(105)->setFocus();
  EXPECT_EQ(edit->focus, (std::vector<bool>{true, false}));

  QWidget* widget = edit->Handle();
  const QPointF local(4, 5);
  QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QApplication::sendEvent(widget, &press);
  auto down = std::find_if(edit->events.begin(), edit->events.end(),
                           [](const gui::Event& e) { return e.message == gui::WM_LBUTTONDOWN; });
  ASSERT_NE(down, edit->events.end());
  EXPECT_EQ(down->wParam, gui::MK_LBUTTON | gui::MK_SHIFT);
  EXPECT_EQ(down->MouseX(), 4);
  EXPECT_EQ(down->MouseY(), 5);

  // A click on the form's own canvas goes to the form.
  const QPointF free(276, 2);
  QMouseEvent right(QEvent::MouseButtonPress, free, form->Handle()->mapToGlobal(free), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(form->Handle(), &right);
  EXPECT_TRUE(form->Saw(gui::WM_RBUTTONDOWN, gui::MK_RBUTTON));

  // Edits report the user's changes, not those made by code.
  auto* line = qobject_cast<QLineEdit*>(widget);
  edit->SetTextValue("Otto");
  EXPECT_TRUE(form->changes.empty());
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
  QApplication::sendEvent(line, &typed);
  EXPECT_EQ(form->changes, (std::vector<unsigned>{101}));
  form->note->SetTextValue("a\r\nb");
  EXPECT_EQ(form->changes.size(), 1u);
  qobject_cast<QPlainTextEdit*>(form->note->Handle())->insertPlainText("c");
  EXPECT_EQ(form->changes, (std::vector<unsigned>{101, 103}));
  form->Destroy();
}

TEST(Window, KeyStrokesPostedByCodeReachTheWindowAndItsWidget) {
  // Every code that names a key comes back as the same code.
  for (unsigned vk : {unsigned{'A'}, unsigned{'7'}, gui::VK_RETURN, gui::VK_END, gui::VK_HOME, gui::VK_DELETE,
                      gui::VK_F1 + 4, gui::VK_APPS, gui::VK_NUMPAD0 + 3, gui::VK_DECIMAL, gui::VK_OEM_7}) {
    const gui::QtKey key = gui::QtKeyFromVirtualKey(vk);
    ASSERT_NE(key.key, 0) << vk;
    EXPECT_EQ(gui::VirtualKeyFromQt(key.key, key.keypad), vk) << vk;
  }
  EXPECT_EQ(gui::QtKeyFromVirtualKey(0xFF).key, 0);

  auto form = ShownForm();
  form->note->SetTextValue("eins\r\nzwei\r\ndrei");
  form->note->SetSelection({0, 0});
  form->nameEdit->events.clear();
  // Ctrl+End to the multi-line edit, though another control has the focus.
  form->nameEdit->SetFocus();
  Pump();
  ASSERT_TRUE(gui::PostKeyStroke(*form->note, gui::VK_END, gui::kModControl));
  auto* plain = qobject_cast<QPlainTextEdit*>(form->note->Handle());
  EXPECT_EQ(plain->textCursor().position(), 0);  // nothing happens before the events are handled
  Pump();
  EXPECT_EQ(plain->textCursor().position(), plain->document()->characterCount() - 1);
  for (const auto& e : form->nameEdit->events) EXPECT_NE(e.message, gui::WM_KEYDOWN);
  EXPECT_FALSE(gui::PostKeyStroke(*form->note, 0xFF));
  form->Destroy();
}

TEST(Window, TopMostWindowsStayShown) {
  auto form = ShownForm();
  ASSERT_TRUE(form->IsVisible());
  EXPECT_FALSE(form->IsTopMost());
  form->SetTopMost(true);
  EXPECT_TRUE(form->IsTopMost());
  EXPECT_TRUE(form->IsVisible());
  EXPECT_NE(form->ExStyle() & gui::WS_EX_TOPMOST, 0u);
  EXPECT_TRUE(form->Handle()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  form->SetTopMost(false);
  EXPECT_FALSE(form->IsTopMost());
  EXPECT_TRUE(form->IsVisible());
  EXPECT_EQ(form->ExStyle() & gui::WS_EX_TOPMOST, 0u);
  // A control is no top-level window: nothing changes.
  form->note->SetTopMost(true);
  EXPECT_FALSE(form->note->IsTopMost());
  // A hidden window stays hidden.
  form->Hide();
  form->SetTopMost(true);
  EXPECT_TRUE(form->IsTopMost());
  EXPECT_FALSE(form->IsVisible());
  form->Destroy();
}

TEST(Window, RefusedMinimiseIsUndone) {
  auto form = ShownForm();
  form->consume = [](const gui::Event& e) { return e.message == gui::WM_SYSCOMMAND && e.wParam == gui::SC_MINIMIZE; };
  form->Handle()->showMinimized();  // as the window manager does it
  Pump();
  EXPECT_TRUE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_MINIMIZE));
  EXPECT_FALSE(form->Handle()->isMinimized());

  form->consume = nullptr;
  form->events.clear();
  form->Handle()->showMinimized();
  Pump();
  EXPECT_TRUE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_MINIMIZE));
  EXPECT_TRUE(form->Saw(gui::WM_SIZE, gui::SIZE_MINIMIZED));
  EXPECT_TRUE(form->IsIconic());

  // Code that shows a window minimised or brings it back sends no command.
  form->events.clear();
  form->ToForeground();
  Pump();
  EXPECT_FALSE(form->IsIconic());
  EXPECT_FALSE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_RESTORE));
  form->Destroy();
}

TEST(Window, NextWindowKeysAndTimers) {
  auto form = ShownForm();
  form->nameEdit->SetFocus();
  SendKey(form->nameEdit->Handle(), Qt::Key_F6, Qt::ControlModifier);
  SendKey(form->nameEdit->Handle(), Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_NEXTWINDOW));
  EXPECT_TRUE(form->Saw(gui::WM_SYSCOMMAND, gui::SC_PREVWINDOW));

  EXPECT_FALSE(form->HasTimer(1));
  form->SetTimer(1, 1);
  EXPECT_TRUE(form->HasTimer(1));
  EXPECT_FALSE(form->HasTimer(2));
  QElapsedTimer guard;
  guard.start();
  while (!form->Saw(gui::WM_TIMER, 1) && guard.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_TRUE(form->Saw(gui::WM_TIMER, 1));
  form->KillTimer(1);
  EXPECT_FALSE(form->HasTimer(1));
  form->SetTimer(2, 60000);
  form->Destroy();
  EXPECT_FALSE(form->HasTimer(2));  // timers end with the window
}

TEST(Window, MouseMovesReachOnlyWindowsThatAskForThem) {
  auto form = ShownForm();
  QWidget* canvas = form->Canvas();
  auto move = [&](QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(canvas, &event);
  };
  auto moves = [&] {
    std::vector<gui::Event> seen;
    for (const auto& e : form->events)
      if (e.message == gui::WM_MOUSEMOVE) seen.push_back(e);
    return seen;
  };
  move(QPointF(276, 2), Qt::NoButton);
  EXPECT_TRUE(moves().empty());

  form->ReportMouseMoves();
  EXPECT_TRUE(canvas->hasMouseTracking());
  move(QPointF(276, 2), Qt::NoButton);
  move(QPointF(270, 3), Qt::LeftButton);
  const auto seen = moves();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].MouseX(), 276);
  EXPECT_EQ(seen[0].MouseY(), 2);
  EXPECT_EQ(seen[0].wParam, 0u);
  EXPECT_EQ(seen[1].wParam, gui::MK_LBUTTON);
  form->Destroy();
}

TEST(Window, DrawingObjectsApplyToTheWidget) {
  auto form = std::make_shared<TestForm>(nullptr, false);
  form->SetBackground(std::make_shared<gui::BRUSH>(gui::Color(230, 230, 230)));
  EXPECT_EQ(form->Handle()->palette().color(QPalette::Window), QColor(230, 230, 230));
  EXPECT_TRUE(form->Handle()->autoFillBackground());
  form->nameEdit->SetBackground(std::make_shared<gui::BRUSH>(gui::Color(200, 200, 255)));
  EXPECT_EQ(form->nameEdit->Handle()->palette().color(QPalette::Base), QColor(200, 200, 255));

  auto font = std::make_shared<gui::FONT>(gui::FontFamily::Any, 9, "Courier New");
  form->nameEdit->SetFont(font);
  EXPECT_EQ(form->nameEdit->Handle()->font().family(), QString("Liberation Mono"));
  EXPECT_EQ(form->nameEdit->Font(), font);

  form->SetPointer(std::make_shared<gui::POINTER>(gui::POINTER::kHourglass));
  EXPECT_EQ(form->Handle()->cursor().shape(), Qt::WaitCursor);
  form->SetPointer(std::make_shared<gui::POINTER>(gui::POINTER::kArrow));
  EXPECT_EQ(form->Handle()->cursor().shape(), Qt::ArrowCursor);

  form->SetIcon(std::make_shared<gui::ICON>(gui::ResourceId::Library("IcoTest")));
  EXPECT_FALSE(form->Handle()->windowIcon().isNull());
  form->SetCaption("Über"_a);
  EXPECT_EQ(form->Handle()->windowTitle(), QString::fromUtf8("\xC3\x9C" "ber"));
  EXPECT_EQ(form->Caption(), "Über"_a);
}

TEST(Controls, EditsKeepValueLimitSelectionAndModified) {
  auto form = std::make_shared<TestForm>(nullptr, false);
  gui::SingleLineEdit& single = *form->nameEdit;
  EXPECT_EQ(single.TextValue(), "Anna");
  single.SetValue(rt::Value("Jürgen"_a));
  EXPECT_EQ(single.GetValue().AsString(), "Jürgen"_a);
  single.SetValue(rt::Value(12));
  EXPECT_EQ(single.TextValue(), "12");
  single.SetValue(rt::Value());
  EXPECT_EQ(single.TextValue(), "");

  single.SetTextLimit(4);
  EXPECT_EQ(single.TextLimit(), 4);
  single.SetTextValue("abcdef");
  EXPECT_EQ(single.TextValue(), "abcd");
  single.SetTextLimit(0);
  EXPECT_EQ(single.TextLimit(), 0);

  single.SetTextValue("Hallo Welt");
  single.SetSelection({2, 5});
  EXPECT_EQ(single.GetSelection(), (gui::Edit::Selection{2, 5}));
  EXPECT_EQ(single.SelectedText(), "llo");
  single.SelectAll();
  EXPECT_EQ(single.GetSelection(), (gui::Edit::Selection{0, 10}));

  EXPECT_FALSE(single.Modified());
  single.SetModified(true);
  EXPECT_TRUE(single.Modified());
  single.SetTextValue("x");
  EXPECT_FALSE(single.Modified());

  single.SetReadOnly(true);
  EXPECT_TRUE(single.ReadOnly());
  EXPECT_TRUE(qobject_cast<QLineEdit*>(single.Handle())->isReadOnly());

  gui::MultiLineEdit& multi = *form->note;
  multi.SetTextValue("eins\r\nzwei");
  EXPECT_EQ(multi.TextValue(), "eins\r\nzwei");
  EXPECT_EQ(qobject_cast<QPlainTextEdit*>(multi.Handle())->toPlainText(), QString("eins\nzwei"));
  multi.SetSelection({2, 7});
  EXPECT_EQ(multi.SelectedText(), "ns\r\nzw");
  // A line break counts two against the limit, as the text is stored.
  multi.SetTextLimit(8);
  EXPECT_EQ(multi.TextValue(), "eins\r\nzw");
  QTextCursor end(qobject_cast<QPlainTextEdit*>(multi.Handle())->document());
  end.movePosition(QTextCursor::End);
  end.insertText("xyz");
  EXPECT_EQ(multi.TextValue().size(), 8u);
  EXPECT_TRUE(multi.Modified());
  multi.SetTextValue("neu");
  EXPECT_FALSE(multi.Modified());
}

TEST(Controls, ControlsMadeInCode) {
  auto form = ShownForm();
  auto label = std::make_shared<gui::FixedText>(*form, -1, gui::Point{10, 20}, gui::Dimension{60, 15},
                                                "A&&B &Cd", gui::WS_VISIBLE);
  EXPECT_EQ(label->Handle()->geometry(), QRect(10, 109 - 20 - 15, 60, 15));
  EXPECT_EQ(qobject_cast<QLabel*>(label->Handle())->text(), QString("A&B Cd"));
  EXPECT_EQ(label->Caption(), "A&&B &Cd");
  EXPECT_TRUE(label->IsVisible());
  EXPECT_EQ(label->ControlID(), -1);
  EXPECT_TRUE(label->HasStyle(gui::WS_CHILD));

  // Without WS_VISIBLE a control waits for Show.
  auto button = std::make_shared<gui::PushButton>(*form, 300, gui::Point{0, 0}, gui::Dimension{50, 20}, "&Los");
  EXPECT_FALSE(button->IsVisible());
  button->Show();
  EXPECT_TRUE(button->IsVisible());
  button->SetHyperLabel(platform::data::HyperLabel("PSHOK"));
  button->Click();
  EXPECT_EQ(form->okCalls, 1);
  EXPECT_FALSE(qobject_cast<QPushButton*>(button->Handle())->autoDefault());
  EXPECT_TRUE(qobject_cast<QPushButton*>(form->ok->Handle())->isDefault());
  EXPECT_FALSE(qobject_cast<QPushButton*>(form->cancel->Handle())->isDefault());

  auto icon = std::make_shared<gui::FixedIcon>(*form, 301, gui::Point{0, 0}, gui::Dimension{32, 32},
                                               std::make_shared<gui::ICON>(gui::ResourceId::Library("IcoTest")));
  EXPECT_EQ(qobject_cast<QLabel*>(icon->Handle())->pixmap().size(), QSize(2, 2));
  auto bitmap = std::make_shared<gui::FixedBitmap>(*form, 302, gui::Point{0, 0}, gui::Dimension{32, 32},
                                                   std::make_shared<gui::BITMAP>(gui::ResourceId::Library("BmpTest")));
  EXPECT_EQ(qobject_cast<QLabel*>(bitmap->Handle())->pixmap().size(), QSize(4, 2));

  // Destroying a control removes its widget; doing it twice changes nothing.
  QPointer<QWidget> widget = button->Handle();
  button->Destroy();
  button->Destroy();
  Pump();
  EXPECT_TRUE(widget.isNull());
  form->Destroy();
}

TEST(Window, ClassTablesAnswerByName) {
  auto form = std::make_shared<TestForm>(nullptr, false);
  EXPECT_TRUE(form->IsInstanceOf("DIALOGWINDOW"));
  EXPECT_TRUE(form->IsInstanceOf("WINDOW"));
  EXPECT_TRUE(form->ok->IsInstanceOf("PUSHBUTTON"));
  EXPECT_TRUE(form->ok->IsInstanceOf("CONTROL"));
  EXPECT_TRUE(form->nameEdit->IsInstanceOf("SINGLELINEEDIT"));
  EXPECT_TRUE(form->nameEdit->IsInstanceOf("EDIT"));
  EXPECT_TRUE(form->name->IsInstanceOf("TEXTCONTROL"));
  EXPECT_TRUE(form->hasAccess("SIZE"));
  EXPECT_TRUE(form->hasMethod("HANDLE"));
  auto size = form->get("SIZE");
  ASSERT_TRUE(size && size->IsArray());
  EXPECT_EQ((*size->AsArray())[0].AsInteger(), form->Size().width);
  EXPECT_EQ(form->ok->get("NAMESYM")->AsSymbol(), rt::Symbol("PSHOK"));
  EXPECT_EQ(form->ok->get("CONTROLID")->AsInteger(), 104);
  form->ok->send("DISABLE");
  EXPECT_FALSE(form->ok->IsEnabled());
  form->send("ENDDIALOG", {rt::Value(3)});
  EXPECT_EQ(form->get("RESULT")->AsInteger(), 3);
  EXPECT_TRUE(form->IsDestroyed());
}
