#pragma once
// The library's edits: one look and one keyboard behaviour for its
// data-entry windows.
//
// sleStandard, a single-line edit with
// - the edit font, BRUSHFOCUS while it has the focus (and is not
//   read-only), BRUSHNOTFOCUS otherwise;
// - Down and Enter moving to the next field, Up to the previous one (posted
//   to the owner, or to the form surface of a data window, so the focus
//   moves once the key is handled; the key still reaches the edit, and an
//   Enter that moved on presses no default button);
// - overwrite typing in number and date fields, the caret at the start on
//   entering any field but a number field; a date edit (a date field, or
//   a date picture such as "@D") puts it there also after the click that
//   brought the focus, so that a date typed as digits replaces the one
//   shown;
// - a date edit refuses a date that names no day ("31.02.2024"), a number
//   edit typed text that is no well-formed number of its field ("12-5",
//   "12,345" in a field of two decimals, "1000,50" in a field of three
//   places before the comma: every character typed stays, nothing is cut
//   to fit; input_picture.h), when the focus
//   moves on to another control of its window: the text stays, an
//   information box names it and why ("Kein zulässiges Datum: 31.02.2024")
//   and the focus stays in the edit, its text selected (before any valid
//   block is asked); the focus coming back with the window after a box
//   leaves caret and selection as they were;
// - a phrase menu: a context menu (opened also by the context-menu key or
//   Shift+F1, at the edit's origin) whose picked item's caption is pasted,
//   after a blank when the character before the caret is not blank;
// - key blocks run when their key is released, a when block run when the
//   field gains the focus, and a valid block run when it loses it: a false
//   answer keeps the focus in the field and marks the owner not valid
//   (Valid false, CurrentControl the edit), a true one marks it valid;
// - its own transfer to and from the bound data server (Gather__,
//   Scatter__): the field's value shown through the field's picture, text
//   without its trailing blanks.
// A right mouse press is answered by the edit itself and does not reach the
// platform's edit (so neither the edit's mouse handler: the right-mouse
// block set by SetRightMouseKey is kept but not reached this way).
//
// sleFloskel: a sleStandard that shows the phrase pointer (CURFLOSKEL)
// while the mouse is over it. The pointer belongs to the edits' window
// class, so every edit shows it then; leaving gives all of them the text
// pointer back.
//
// sleSmart: a single-line edit with only the focus colours and field
// movement with Enter, Down and Up.
//
// mleStandard: a multi-line edit with the edit font, the focus colours, the
// not-focused colour when read-only, and the phrase menu, in which every
// ";" of a phrase becomes a line break.
//
// The font and brushes come from the global registry (start_procedure.h).

#include <memory>
#include <utility>
#include <vector>

#include <QPointer>

#include "platform/gui/controls.h"

namespace tessaral {

using platform::gui::Dimension;
using platform::gui::Event;
using platform::gui::Point;
using platform::gui::StyleBits;
using platform::gui::Window;
using platform::runtime::Value;

class sleStandard : public platform::gui::SingleLineEdit {
 public:
  sleStandard(Window& owner, int id);
  sleStandard(Window& owner, int id, Point origin, Dimension size,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::WS_BORDER | platform::gui::ES_AUTOHSCROLL);

  static platform::runtime::ClassInfo& StaticClass();  // "SLESTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Runs the block with the edit when the key is released; of two blocks
  // for one key the first runs.
  void SetKey(unsigned keyCode, Value block);
  void SetRightMouseKey(Value block);
  void SetValidBlock(Value block) { validBlock_ = std::move(block); }
  void SetWhenBlock(Value block) { whenBlock_ = std::move(block); }

  // Shows the not-focused brush whichever the state.
  void SetReadOnly(bool readOnly) override;
  // The value counts as unchanged and unmodified afterwards.
  void SetPicture(const std::string& picture) override;

  long Dispatch(Event& event) override;
  void FocusChange(Event& event) override;
  void KeyUp(Event& event) override;
  // When the edit is writable and holds text that cannot become its value
  // (TextRefusal: a date that names no day, a number that is not well
  // formed): the information box with the hint ("Kein zulässiges Datum:
  // 31.02.2024", "Keine zulässige Zahl: 12-5" with the reason), the focus
  // back in the edit with its text selected, and true. The text stays as
  // typed.
  bool RefuseUnreadableValue();
  void MouseButtonDown(Event& event) override;

  bool Gather__() override;
  void Scatter__() override;

  // Where field movement goes: the owner's form surface when the owner is a
  // data window, else the owner.
  QWidget* ParentHandle() const { return parentHandle_; }
  const std::vector<std::pair<unsigned, Value>>& Keys() const { return keys_; }

 private:
  void Init();

  QPointer<QWidget> parentHandle_;
  std::vector<std::pair<unsigned, Value>> keys_;
  Value rightMouseBlock_;
  Value whenBlock_;
  Value validBlock_;
};

class sleFloskel : public sleStandard {
 public:
  using sleStandard::sleStandard;

  static platform::runtime::ClassInfo& StaticClass();  // "SLEFLOSKEL"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void MouseEnter(Event& event) override;
  void MouseExit(Event& event) override;
};

class sleSmart : public platform::gui::SingleLineEdit {
 public:
  sleSmart(Window& owner, int id);
  sleSmart(Window& owner, int id, Point origin, Dimension size,
           StyleBits style = platform::gui::WS_TABSTOP | platform::gui::WS_BORDER | platform::gui::ES_AUTOHSCROLL);

  static platform::runtime::ClassInfo& StaticClass();  // "SLESMART"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  long Dispatch(Event& event) override;
  void FocusChange(Event& event) override;
};

class mleStandard : public platform::gui::MultiLineEdit {
 public:
  mleStandard(Window& owner, int id);
  mleStandard(Window& owner, int id, Point origin, Dimension size,
              StyleBits style = platform::gui::WS_TABSTOP | platform::gui::WS_BORDER | platform::gui::WS_VSCROLL |
                                platform::gui::ES_MULTILINE | platform::gui::ES_AUTOVSCROLL);

  static platform::runtime::ClassInfo& StaticClass();  // "MLESTANDARD"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  void SetReadOnly(bool readOnly) override;
  void FocusChange(Event& event) override;
  long Dispatch(Event& event) override;
};

}  // namespace tessaral
