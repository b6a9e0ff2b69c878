#include "library/dialogs/standard_edits.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include "library/dialogs/library_resources.h"
#include "library/util/global_registry.h"
#include "library/util/message_box.h"
#include "platform/gui/controls.h"
#include "platform/gui/drawing.h"
#include "platform/gui/input_picture.h"
#include "platform/gui/menu.h"
#include "platform/gui/type_ahead.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"
#include "platform/runtime/text.h"

namespace tessaral {
namespace {

using platform::gui::BRUSH;
using platform::gui::Edit;
using platform::gui::FONT;
using platform::runtime::Args;
using platform::runtime::ClassInfo;
using platform::runtime::Object;
namespace data = platform::data;
namespace gui = platform::gui;

void TakeBrush(Window& window, const char* key) {
  if (auto brush = GetGlobalAs<BRUSH>(key)) window.SetBackground(brush);
}

void TakeEditFont(Window& window) {
  if (auto font = std::dynamic_pointer_cast<FONT>(GetGlobal("EDITFONT").AsObject())) window.SetFont(font);
}

// The window that field movement goes to: the form surface of a data
// window (asked by name), otherwise the owner.
QWidget* FieldMovementTarget(const gui::Control& control) {
  Object* owner = control.Owner();
  if (owner != nullptr && owner->IsInstanceOf("DATAWINDOW") && owner->hasMethod("__GETFORMSURFACE")) {
    if (auto* surface = dynamic_cast<Window*>(owner->send("__GETFORMSURFACE").AsObject().get())) return surface->Handle();
  }
  const Window* window = control.OwnerWindow();
  return window != nullptr ? window->Handle() : nullptr;
}

void MoveToField(QWidget* target, bool previous) {
  if (target != nullptr) Window::PostMessage(target, gui::WM_NEXTDLGCTL, previous ? 1 : 0, 0);
}

// A menu command of the edit's phrase menu: its caption goes in at the
// caret, after a blank when the character before the caret is no blank.
// A multi-line edit takes each ";" as a line break.
void PastePhrase(Edit& edit, unsigned command, bool lines) {
  std::shared_ptr<gui::MENU> menu = edit.ContextMenu();
  if (!menu) return;
  const data::HyperLabel* label = menu->GetHyperLabel(static_cast<int>(command));
  if (label == nullptr) return;
  std::string phrase = label->Caption();
  if (lines) phrase = platform::runtime::StrTran(phrase, ";", "\r\n");
  const std::string text = edit.TextValue();
  const int start = edit.GetSelection().start;
  const std::string before =
      start >= 1 && start <= static_cast<int>(text.size()) ? text.substr(static_cast<std::size_t>(start - 1), 1) : "";
  edit.Paste(before.empty() || before == " " ? phrase : " " + phrase);
}

// True when the focus that an edit loses goes to another control of its own
// window: not to another window (a box, a dialog, a deactivation), and not
// because the edit is hidden with its page or window.
bool FocusStaysInWindow(const gui::Control& control) {
  QWidget* edit = control.Handle();
  QWidget* next = QApplication::focusWidget();
  return edit != nullptr && next != nullptr && next != edit && edit->isVisible() && next->window() == edit->window();
}

// True when the focus goes to a button that cancels (PushButton::Cancels):
// it gives up what the edit holds, and no check of it may hold it up.
bool FocusGoesToCancel() {
  const auto* button = dynamic_cast<const gui::PushButton*>(gui::Window::FromHandle(QApplication::focusWidget()));
  return button != nullptr && button->Cancels();
}

bool IsMenuCommand(const Event& event) { return gui::HiWord(event.wParam) == 0 && event.lParam == 0; }

bool OpensContextMenu(const Event& event) {
  return event.wParam == gui::VK_APPS || (event.wParam == gui::VK_F1 && event.Shift());
}

void ShowContextMenu(gui::Control& control) {
  if (std::shared_ptr<gui::MENU> menu = control.ContextMenu()) menu->ShowAsPopup(&control, control.Origin());
}

}  // namespace

// ----------------------------------------------------------------- sleStandard

sleStandard::sleStandard(Window& owner, int id) : SingleLineEdit(owner, id) { Init(); }

sleStandard::sleStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : SingleLineEdit(owner, id, origin, size, style) {
  Init();
}

void sleStandard::Init() {
  parentHandle_ = FieldMovementTarget(*this);
  TakeEditFont(*this);
}

ClassInfo& sleStandard::StaticClass() {
  using S = sleStandard;
  static ClassInfo info = platform::runtime::ClassTable("SLESTANDARD", &SingleLineEdit::StaticClass())
                              .Def<&S::SetKey>("SETKEY")
                              .Def<&S::SetRightMouseKey>("SETRIGHTMOUSEKEY")
                              .Assign<&S::SetValidBlock>("VALIDBLOCK")
                              .Assign<&S::SetWhenBlock>("WHENBLOCK")
                              .Def<&S::Gather__>("__GATHER")
                              .Def<&S::Scatter__>("__SCATTER");
  return info;
}

void sleStandard::SetKey(unsigned keyCode, Value block) { keys_.emplace_back(keyCode, std::move(block)); }

void sleStandard::SetRightMouseKey(Value block) { rightMouseBlock_ = std::move(block); }

void sleStandard::SetReadOnly(bool readOnly) {
  SingleLineEdit::SetReadOnly(readOnly);
  TakeBrush(*this, "BRUSHNOTFOCUS");
}

void sleStandard::SetPicture(const std::string& picture) {
  SingleLineEdit::SetPicture(picture);
  SetValueChanged(false);
  SetModified(false);
}

long sleStandard::Dispatch(Event& event) {
  auto keep = weak_from_this().lock();
  const Value self = Self();
  switch (event.message) {
    case gui::WM_COMMAND:
      if (IsMenuCommand(event)) PastePhrase(*this, event.CommandId(), false);
      break;
    case gui::WM_SETFOCUS:
      if (!whenBlock_.IsNil()) whenBlock_.Eval({&self, 1});
      break;
    case gui::WM_KILLFOCUS:
      if (FocusGoesToCancel()) break;
      if (FocusStaysInWindow(*this) && RefuseUnreadableValue()) return 1;
      if (!validBlock_.IsNil()) {
        const Value valid = validBlock_.Eval({&self, 1});
        Object* owner = Owner();
        // Only a false answer keeps the focus here.
        if (valid.IsLogical() && !valid.AsLogical()) {
          if (owner != nullptr) {
            owner->set("VALID", Value(false));
            owner->set("CURRENTCONTROL", self);
          }
          SetFocus();
          return 1;
        }
        if (owner != nullptr) owner->set("VALID", Value(true));
      }
      break;
    case gui::WM_KEYDOWN:
      if (event.wParam == gui::VK_DOWN) {
        MoveToField(parentHandle_, false);
      } else if (event.wParam == gui::VK_UP) {
        MoveToField(parentHandle_, true);
      } else if (OpensContextMenu(event)) {
        ShowContextMenu(*this);
      }
      break;
    case gui::WM_GETDLGCODE:
      if (event.wParam == gui::VK_RETURN) MoveToField(parentHandle_, false);
      break;
    case gui::WM_RBUTTONDOWN: return 1;
    default: break;
  }
  return SingleLineEdit::Dispatch(event);
}

void sleStandard::FocusChange(Event& event) {
  SingleLineEdit::FocusChange(event);
  const std::shared_ptr<platform::data::FIELDSPEC>& fieldSpec = FieldSpec();
  const std::string type = fieldSpec ? fieldSpec->ValType() : std::string();
  const bool date = gui::IsDateFormat(Format());
  if (event.GotFocus() && !ReadOnly()) {
    TakeBrush(*this, "BRUSHFOCUS");
    SetOverwrite(type == "N" || date ? 2 : 0);
  } else {
    TakeBrush(*this, "BRUSHNOTFOCUS");
  }
  // A number field keeps the selection it was given, and every field keeps
  // it when the focus comes back with its window (after a box); otherwise a
  // field starts with the caret at its beginning.
  if (!event.GotFocus() || type == "N" || event.focusWithWindow) return;
  SetSelection({0, 0});
  // A date is typed over from its first place, also when a click brought
  // the focus and put the caret where it hit: once the click is handled the
  // caret goes back to the start, so that the digits of a date typed next
  // replace the date shown. A drag that selected text keeps its selection.
  // The keys typed until then wait for it: a digit typed before would lose
  // its place to the next one.
  if (date && Handle() != nullptr) {
    QPointer<QWidget> handle = Handle();
    auto self = std::weak_ptr<Object>(weak_from_this());
    auto held = std::make_shared<gui::KeysHeld>(handle->window());
    QMetaObject::invokeMethod(
        handle,
        [this, handle, self, held]() mutable {
          if (!self.expired() && !handle.isNull() && handle->hasFocus() &&
              GetSelection().start == GetSelection().finish)
            SetSelection({0, 0});
          held.reset();
        },
        Qt::QueuedConnection);
  }
}

bool sleStandard::RefuseUnreadableValue() {
  if (ReadOnly()) return false;
  const std::string refusal = TextRefusal();
  if (refusal.empty()) return false;
  Info__(refusal);
  SetFocus();
  SelectAll();
  return true;
}

void sleStandard::KeyUp(Event& event) {
  SingleLineEdit::KeyUp(event);
  const auto pair = std::find_if(keys_.begin(), keys_.end(), [&](const auto& p) { return p.first == event.KeyCode(); });
  if (pair == keys_.end()) return;
  const Value self = Self();
  pair->second.Eval({&self, 1});
}

void sleStandard::MouseButtonDown(Event& event) {
  SingleLineEdit::MouseButtonDown(event);
  if (event.message != gui::WM_RBUTTONDOWN || rightMouseBlock_.IsNil()) return;
  const Value self = Self();
  rightMouseBlock_.Eval({&self, 1});
}

bool sleStandard::Gather__() {
  // Brings the value up to date, then writes it when it changed: into the
  // server's field (the answer tells whether the server took it) or through
  // the binding's block.
  return SingleLineEdit::Gather__();
}

void sleStandard::Scatter__() {
  const platform::gui::Binding& binding = GetBinding();
  if (binding.server) {
    Value value = binding.server->FieldGet(BoundField());
    if (value.IsString()) value = Value(platform::runtime::RTrim(value.AsString()));
    SetRawValue__(value);
    SetStatus(nullptr);
    SetValueChanged(false);
    return;
  }
  const std::shared_ptr<platform::data::FIELDSPEC>& fieldSpec = FieldSpec();
  if (!GetValue().IsNil() || !fieldSpec) return;
  const std::string type = fieldSpec->ValType();
  if (type == "C" || type == "M") {
    SetValue(Value(std::string()));
  } else if (type == "D") {
    SetValue(Value(platform::runtime::Date()));
  } else if (type == "N") {
    SetValue(Value(0));
  } else if (type == "L") {
    SetValue(Value(false));
  }
}

// ------------------------------------------------------------------ sleFloskel

ClassInfo& sleFloskel::StaticClass() {
  static ClassInfo info("SLEFLOSKEL", &sleStandard::StaticClass());
  return info;
}

void sleFloskel::MouseEnter(Event& event) {
  sleStandard::MouseEnter(event);
  gui::SetEditClassCursor(*this, std::make_shared<CURFLOSKEL>());
}

void sleFloskel::MouseExit(Event& event) {
  sleStandard::MouseExit(event);
  gui::SetEditClassCursor(*this, nullptr);
}

// -------------------------------------------------------------------- sleSmart

sleSmart::sleSmart(Window& owner, int id) : SingleLineEdit(owner, id) {}

sleSmart::sleSmart(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : SingleLineEdit(owner, id, origin, size, style) {}

ClassInfo& sleSmart::StaticClass() {
  static ClassInfo info("SLESMART", &SingleLineEdit::StaticClass());
  return info;
}

long sleSmart::Dispatch(Event& event) {
  auto keep = weak_from_this().lock();
  if (event.message == gui::WM_GETDLGCODE) {
    QWidget* target = FieldMovementTarget(*this);
    if (event.wParam == gui::VK_RETURN || event.wParam == gui::VK_DOWN) {
      MoveToField(target, false);
    } else if (event.wParam == gui::VK_UP) {
      MoveToField(target, true);
    }
  }
  return SingleLineEdit::Dispatch(event);
}

void sleSmart::FocusChange(Event& event) {
  SingleLineEdit::FocusChange(event);
  TakeBrush(*this, event.GotFocus() ? "BRUSHFOCUS" : "BRUSHNOTFOCUS");
}

// ----------------------------------------------------------------- mleStandard

mleStandard::mleStandard(Window& owner, int id) : MultiLineEdit(owner, id) { TakeEditFont(*this); }

mleStandard::mleStandard(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : MultiLineEdit(owner, id, origin, size, style) {
  TakeEditFont(*this);
}

ClassInfo& mleStandard::StaticClass() {
  static ClassInfo info("MLESTANDARD", &MultiLineEdit::StaticClass());
  return info;
}

void mleStandard::SetReadOnly(bool readOnly) {
  MultiLineEdit::SetReadOnly(readOnly);
  TakeBrush(*this, "BRUSHNOTFOCUS");
}

void mleStandard::FocusChange(Event& event) {
  MultiLineEdit::FocusChange(event);
  TakeBrush(*this, event.GotFocus() && !ReadOnly() ? "BRUSHFOCUS" : "BRUSHNOTFOCUS");
}

long mleStandard::Dispatch(Event& event) {
  auto keep = weak_from_this().lock();
  if (event.message == gui::WM_COMMAND && IsMenuCommand(event)) {
    PastePhrase(*this, event.CommandId(), true);
  } else if (event.message == gui::WM_KEYDOWN && OpensContextMenu(event)) {
    ShowContextMenu(*this);
  }
  return MultiLineEdit::Dispatch(event);
}

}  // namespace tessaral
