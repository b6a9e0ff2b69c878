/*
 * Handles the key releases that the library's views share. The owner is sent ONRETURNKEY for
 * Enter, and the context menu opens for the menu key or Shift+F1. A true answer tells Dispatch to
 * skip the platform's handling.
 */
#include "library/dialogs/view_keys.h"

#include "platform/gui/menu.h"

namespace tessaral {

namespace gui = platform::gui;

bool ViewKeyUp(gui::Control& view, const gui::Event& event) {
  if (event.message != gui::WM_KEYUP) return false;
  const unsigned key = event.KeyCode();
  if (key == gui::VK_RETURN) {
    platform::runtime::Object* owner = view.Owner();
    if (owner != nullptr && owner->hasMethod("ONRETURNKEY")) {
      // A view not held by a shared pointer locks to nothing, and the owner then receives a nil
      // value.
      auto self = view.weak_from_this().lock();
      owner->send("ONRETURNKEY", {self ? platform::runtime::Value(self) : platform::runtime::Value()});
      return true;
    }
  }
  if (key == gui::VK_APPS || (key == gui::VK_F1 && event.Shift())) {
    if (std::shared_ptr<gui::MENU> menu = view.ContextMenu()) {
      menu->ShowAsPopup(&view, view.Origin());
      return true;
    }
  }
  return false;
}

}  // namespace tessaral
