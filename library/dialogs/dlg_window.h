#pragma once
// The base of every dialog of the library and of the program. Beyond the
// platform's dialog window it keeps
// - a validity flag: while a control's check fails (Valid false) the dialog
//   does not end, neither by EndDialog, nor by Esc, nor by the close box or
//   Alt+F4 (the close command is refused, as the greyed close item of the
//   dialog's system menu did);
// - Esc handling: Esc runs the dialog's method PSHCANCEL (the click method
//   of a button named pshCancel) when it has one, else ends it with 2;
// - the window background BRUSHWINDOW of the global registry (the library's
//   start procedure files it);
// - the control last named current, a key table, and centring on the owner
//   or the screen.

#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/control.h"
#include "platform/gui/dialog.h"

namespace tessaral {

using platform::gui::Control;
using platform::gui::Event;
using platform::gui::ResourceId;
using platform::runtime::Value;

class dlgWindow : public platform::gui::DialogWindow {
 public:
  dlgWindow(platform::runtime::Object* owner, const ResourceId& resource, bool modal = true);

  static platform::runtime::ClassInfo& StaticClass();  // "DLGWINDOW"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Centres the dialog on its owner window (restoring an owner smaller than
  // the dialog first) or, for an owner that is no window, on the screen.
  void Center();

  // The control that a control or the dialog's code last named; stored and
  // returned only, it moves no focus. Null until set and once the control
  // is gone; a control is kept only while shared ownership keeps it (every
  // control of a form is held so).
  Control* CurrentControl() const;
  void SetCurrentControl(Control* control);

  // Ends the dialog only while it is valid; otherwise nothing happens.
  void EndDialog(int result = 0) override;
  bool Valid() const { return valid_; }
  void SetValid(bool valid) { valid_ = valid; }

  // Stores the pair {first, second}; the dialog acts on none of them.
  void SetKey(Value first, Value second);
  const std::vector<std::pair<Value, Value>>& KeyTable() const { return keys_; }

  // Esc (WM_COMMAND with wParam exactly IDCANCEL) as said above, then the
  // platform's handling.
  long Dispatch(Event& event) override;
  // The close box and Alt+F4 are refused while the dialog is not valid.
  bool QueryClose(Event& event) override;

 private:
  bool valid_ = true;
  std::weak_ptr<platform::runtime::Object> currentControl_;
  std::vector<std::pair<Value, Value>> keys_;
};

}  // namespace tessaral
