// Posted messages and the events a window gets beside keys and clicks: the
// focus moves of WM_NEXTDLGCTL, an Enter used up by such a move, sizes
// reported only when they change, the mouse entering and leaving, and the
// colour of a window's text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>

#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/drawing.h"
#include "platform/runtime/binding.h"
#include "tests/platform/gui/key_strokes.h"
#include "tests/support/user_input.h"

namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

using guitest::PressKey;
using qvtest::Pump;

// An edit that moves the focus on when asked whether it wants Enter.
class MovingEdit : public gui::SingleLineEdit {
 public:
  using SingleLineEdit::SingleLineEdit;
  long Dispatch(gui::Event& event) override {
    if (moveOnEnter && event.message == gui::WM_GETDLGCODE && event.wParam == gui::VK_RETURN)
      PostMessage(OwnerWindow()->Handle(), gui::WM_NEXTDLGCTL, 0, 0);
    if (event.message == gui::WM_MOUSEHOVER || event.message == gui::WM_MOUSELEAVE) mouse.push_back(event.message);
    return SingleLineEdit::Dispatch(event);
  }
  void FocusChange(gui::Event& event) override { focus.push_back(event.GotFocus()); }
  void MouseEnter(gui::Event&) override { ++entered; }
  void MouseExit(gui::Event&) override { ++left; }
  bool moveOnEnter = true;
  std::vector<unsigned> mouse;
  std::vector<bool> focus;
  int entered = 0;
  int left = 0;
};

class MovingFieldsForm : public gui::DialogWindow {
 public:
  MovingFieldsForm()
      : DialogWindow(nullptr, gui::ResourceId::Library("QVFIELDS_WD"), false),
        first(std::make_shared<MovingEdit>(*this, 100)),
        second(std::make_shared<MovingEdit>(*this, 101)),
        ok(std::make_shared<gui::PushButton>(*this, 103)),
        back(std::make_shared<gui::PushButton>(*this, 104)) {
    ok->SetHyperLabel({"PSHOK", "&OK"});
  }

  void PSHOK() { ++okClicks; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("FIELDFORM", &DialogWindow::StaticClass())
                                    .Def<rt::AnswersNil<&MovingFieldsForm::PSHOK>>("PSHOK");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  void Resize(gui::Event& event) override { sizes.push_back(event.NewSize()); }

  std::shared_ptr<MovingEdit> first, second;
  std::shared_ptr<gui::PushButton> ok, back;
  std::vector<gui::Dimension> sizes;
  int okClicks = 0;
};

std::shared_ptr<MovingFieldsForm> ShownFields() {
  auto form = std::make_shared<MovingFieldsForm>();
  form->Show();
  Pump();
  return form;
}

}  // namespace

TEST(PostedMessages, NextDialogControlMovesAlongTheTabStopsAndAround) {
  auto form = ShownFields();
  form->first->SetFocus();
  QWidget* handle = form->Handle();
  struct Step {
    std::uintptr_t previous;
    QWidget* focus;
  };
  const Step steps[] = {
      {0, form->second->Handle()}, {0, form->ok->Handle()},   {0, form->back->Handle()},
      {0, form->first->Handle()},  {1, form->back->Handle()}, {1, form->ok->Handle()},
  };
  for (const Step& s : steps) {
    gui::Window::PostMessage(handle, gui::WM_NEXTDLGCTL, s.previous, 0);
    // Posted: nothing happens before the current event is through.
    EXPECT_TRUE(form->FocusMovePending());
    Pump();
    EXPECT_FALSE(form->FocusMovePending());
    EXPECT_EQ(QApplication::focusWidget(), s.focus);
  }
  // A posted message to a window that is gone by then goes nowhere.
  gui::Window::PostMessage(handle, gui::WM_NEXTDLGCTL, 0, 0);
  form->Destroy();
  Pump();
}

TEST(PostedMessages, EnterThatMovesTheFocusPressesNoDefaultButton) {
  auto form = ShownFields();
  form->first->SetFocus();
  Pump();
  PressKey(form->first->Handle(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(QApplication::focusWidget(), form->second->Handle());
  EXPECT_EQ(form->okClicks, 0);

  // An edit that does not move on leaves Enter to the dialog, which
  // presses its default button.
  form->second->moveOnEnter = false;
  PressKey(form->second->Handle(), Qt::Key_Return);
  Pump();
  EXPECT_EQ(form->okClicks, 1);
  form->Destroy();
}

TEST(PostedMessages, SizesAreReportedWhenTheyChange) {
  auto form = std::make_shared<MovingFieldsForm>();
  const gui::Dimension made = form->CanvasArea();
  form->Show();
  Pump();
  // Showing the dialog at the size it was made with reports nothing.
  EXPECT_TRUE(form->sizes.empty());
  form->Handle()->resize(made.width + 20, made.height + 10);
  Pump();
  ASSERT_EQ(form->sizes.size(), 1u);
  EXPECT_EQ(form->sizes[0], (gui::Dimension{made.width + 20, made.height + 10}));
  form->Destroy();
}

TEST(PostedMessages, MouseEnterAndLeaveAndTextColour) {
  auto form = ShownFields();
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(form->first->Handle(), &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form->first->Handle(), &leave);
  EXPECT_EQ(form->first->mouse, (std::vector<unsigned>{gui::WM_MOUSEHOVER, gui::WM_MOUSELEAVE}));
  EXPECT_EQ(form->first->entered, 1);
  EXPECT_EQ(form->first->left, 1);

  EXPECT_FALSE(form->first->TextColor().has_value());
  form->first->SetTextColor(gui::Color(0, 0, 255));
  EXPECT_EQ(form->first->TextColor(), gui::Color(0, 0, 255));
  EXPECT_EQ(form->first->Handle()->palette().color(QPalette::Text), QColor(0, 0, 255));
  form->Destroy();
}

TEST(PostedMessages, PopupMenusTakeNoFocus) {
  auto form = ShownFields();
  form->first->SetFocus();
  Pump();
  form->first->focus.clear();
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(form->first->Handle(), &out);
  QFocusEvent in(QEvent::FocusIn, Qt::PopupFocusReason);
  QApplication::sendEvent(form->first->Handle(), &in);
  EXPECT_TRUE(form->first->focus.empty());
  QFocusEvent other(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(form->first->Handle(), &other);
  EXPECT_EQ(form->first->focus, (std::vector<bool>{false}));
  form->Destroy();
}

TEST(PostedMessages, SetSelectionPostedToAnEditPutsTheCaretAtItsStart) {
  auto form = ShownFields();
  form->first->SetTextValue("Anfang");
  form->first->SelectAll();
  ASSERT_EQ(form->first->SelectedText(), "Anfang");
  gui::Window::PostMessage(form->first->Handle(), gui::EM_SETSEL, 0, 0);
  EXPECT_EQ(form->first->SelectedText(), "Anfang");  // posted: not yet
  Pump();
  EXPECT_EQ(form->first->SelectedText(), "");
  EXPECT_EQ(form->first->GetSelection(), (gui::Edit::Selection{0, 0}));
  gui::Window::PostMessage(form->first->Handle(), gui::EM_SETSEL, 1, 3);
  Pump();
  EXPECT_EQ(form->first->SelectedText(), "nf");
  form->Destroy();
}
