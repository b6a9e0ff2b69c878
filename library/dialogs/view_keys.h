#pragma once
// The keys the library's list and tree views share. On the release of a key
// (WM_KEYUP):
// - Enter calls the owner window's method ONRETURNKEY with the view, when
//   the owner has that method;
// - the context-menu key, or F1 while Shift is held, opens the view's
//   context menu as a pop-up at the view's origin, when it has one.
// Either consumes the key; any other key, and these two when there is no
// method or no menu, go on to the platform's handling.

#include "platform/gui/control.h"

namespace tessaral {

// True when the event was consumed.
bool ViewKeyUp(platform::gui::Control& view, const platform::gui::Event& event);

}  // namespace tessaral
