#pragma once
// Keys typed by code: a press and a release of a virtual key, posted to the
// widget of a window (for a control, the control itself) as if the user had
// typed them while it had the keyboard focus, but without the character a
// key may type: for navigation and command keys (Ctrl+End, F5, Enter ...).
// They are handled by the next event processing (event_pump.h) and reach
// that widget only, never whichever widget holds the keyboard focus by then
// (as the window system's synthesised input would); the window's Dispatch
// sees them as it sees typed keys while the widget has the focus.

#include "platform/gui/event.h"

namespace platform::gui {

class Window;

// The Qt key (Qt::Key) of a virtual-key code and whether it is a key of the
// keypad; key 0 for a code that names no key.
struct QtKey {
  int key = 0;
  bool keypad = false;
};
QtKey QtKeyFromVirtualKey(unsigned virtualKey);

// Posts the key with the shift state (kModShift | kModControl | kModAlt);
// false when the window has no widget or the code names no key.
bool PostKeyStroke(Window& window, unsigned virtualKey, unsigned modifiers = 0);

}  // namespace platform::gui
