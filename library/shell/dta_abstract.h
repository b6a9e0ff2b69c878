#pragma once
// dtaAbstract: the library's base of data windows, a platform data window
// (DATAWINDOW) that adds
// - the binding of the form's controls to the field descriptions of the
//   window's server each time the window is shown: a control named like a
//   field takes the field's description (FIELDSPEC) and, where it has none
//   of its own, the field's description text and help context;
// - a read-only switch over all controls of the form (SetReadOnly,
//   SetReadWrite) beside the ReadOnly and Edit flags, which alone touch no
//   control;
// - a modal mode in which every other window of the window's level (the
//   other MDI children of the shell) is disabled;
// - a Valid flag: while it is false the window refuses to close and the
//   Close item of its system menu is greyed;
// - an optional popup menu on the right mouse button, whose commands go by
//   the item's name to the window or, failing that, to its owner;
// - help by the window's own help context through the shell's help
//   display;
// - the window's side of the shell's refresh after a change (Refresh): the
//   window, and each of its sub-forms, refreshes when it works on the same
//   table file as the window that changed it.
// The shell calls the window by name: COMMIT, REFRESH (with the sender) and
// ENDWINDOW (with true).

#include <cstdint>
#include <memory>

#include "platform/gui/data_window.h"
#include "platform/gui/menu.h"

namespace tessaral {

using platform::gui::Control;
using platform::gui::Event;
using platform::gui::Window;

class dtaAbstract : public platform::gui::DATAWINDOW {
 public:
  // The owner window, the form, the form's own argument: passed to the
  // platform's data window. Then valid, editable, not modal, no popup menu,
  // an empty key list, and the background BRUSHWINDOW of the global
  // registry.
  dtaAbstract(platform::runtime::Object* owner, const platform::gui::ResourceId& form,
              platform::runtime::Value extra = {});

  static platform::runtime::ClassInfo& StaticClass();  // "DTAABSTRACT"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The negation of the read-only flag; assigning sets the flag to the
  // negation, touching no control.
  bool Edit() const { return !readOnly_; }
  void SetEdit(bool edit) { readOnly_ = !edit; }
  // Asks the window to close (its QueryClose, then Close); true exactly when
  // it closed, which, with this class's QueryClose, is when it is valid.
  bool EndWindow();
  // The popup menu and the position of its sub-menu that shows.
  const std::shared_ptr<platform::gui::MENU>& PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(std::shared_ptr<platform::gui::MENU> menu) { popupMenu_ = std::move(menu); }
  std::uint32_t PopupMenuNo() const { return popupMenuNo_; }
  void SetPopupMenuNo(std::uint32_t position) { popupMenuNo_ = position; }
  // The read-only flag; assigning only sets the flag.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnlyFlag(bool readOnly) { readOnly_ = readOnly; }
  // When the sender's server works on the same table file as this window's
  // (full paths equal, letter case included), refreshes this window: its
  // server in the form view, else its browser. Then the same for each
  // sub-form on its own comparison. Nothing when the sender has no server.
  void Refresh(Window& sender);
  // Modal on: every window of this window's level is disabled but this one;
  // off: all of them are enabled (also one another window had disabled).
  void SetModal(bool modal = true);
  bool Modal() const { return modal_; }
  // Every control read-only (a writable ReadOnly property) or disabled;
  // each control takes the focus once, then the control that had it gets
  // it back.
  void SetReadOnly();
  // Every control editable or enabled; the focus goes to the first control
  // without a writable ReadOnly property (nowhere when all have one).
  void SetReadWrite();
  // Binds the controls to the server's field descriptions (see the top of
  // this file) and tells the window NOTIFYGOTOP, then shows it and puts the
  // caret at the start of the first control.
  void Show(int showState = platform::gui::SW_SHOW) override;
  // The valid flag; assigning also enables or greys the Close item of the
  // window's system menu.
  bool Valid() const { return valid_; }
  virtual void SetValid(bool valid);
  // Appends the pair {first, second} to the key list, which subclasses use.
  void SetKey(const platform::runtime::Value& first, const platform::runtime::Value& second);
  const platform::runtime::ArrayRef& KeyList() const { return keys_; }
  // Position (from 1) in Controls of the first control whose value changed;
  // 0 when none did.
  int ChangedControl() const;
  // A hook for subclasses: true.
  virtual bool CheckStatus() { return true; }
  // Leaves modal mode, then closes.
  void Close(Event& event) override;
  // The platform's help first; then, when the event has no help context
  // and the window's own hyperlabel has one, the shell's help display shows
  // that.
  void HelpRequest(Event& event) override;
  // With a popup menu set: the method of the chosen item's name on the
  // window, else on the owner, else nothing. Without one the event is
  // ignored.
  void MenuCommand(Event& event) override;
  // The right button shows the popup menu, when one is set.
  void MouseButtonDown(Event& event) override;
  // The valid flag.
  bool QueryClose(Event& event) override;
  // Shows sub-menu PopupMenuNo of the popup menu at the mouse pointer.
  void ShowPopUp();
  // A hook for subclasses: nothing.
  virtual void AutoLayout__() {}

 private:
  bool modal_ = false;
  bool readOnly_ = false;
  bool valid_ = true;
  std::uint32_t popupMenuNo_ = 0;
  std::shared_ptr<platform::gui::MENU> popupMenu_;
  platform::runtime::ArrayRef keys_ = std::make_shared<platform::runtime::Array>();
};

}  // namespace tessaral
