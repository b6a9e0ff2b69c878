/*
 * Turns a virtual-key code into a Qt key and posts a press and a release of it to a window's
 * widget. QtKeyFromVirtualKey maps letters, digits, function keys and keypad keys by arithmetic.
 * It finds the remaining main keys by running VirtualKeyFromQt backwards over kMainKeys.
 * PostKeyStroke adds the shift state and the keypad flag and queues both events.
 */
#include "platform/gui/key_stroke.h"

#include <QApplication>
#include <QKeyEvent>

#include "platform/gui/window.h"

namespace platform::gui {
namespace {

// The main keys whose codes VirtualKeyFromQt gives, each under the first Qt
// key that gives it.
constexpr int kMainKeys[] = {
    Qt::Key_Backspace, Qt::Key_Tab,       Qt::Key_Return,     Qt::Key_Shift,      Qt::Key_Control,
    Qt::Key_Alt,       Qt::Key_Pause,     Qt::Key_CapsLock,   Qt::Key_Escape,     Qt::Key_Space,
    Qt::Key_PageUp,    Qt::Key_PageDown,  Qt::Key_End,        Qt::Key_Home,       Qt::Key_Left,
    Qt::Key_Up,        Qt::Key_Right,     Qt::Key_Down,       Qt::Key_Print,      Qt::Key_Insert,
    Qt::Key_Delete,    Qt::Key_Help,      Qt::Key_Meta,       Qt::Key_Menu,       Qt::Key_NumLock,
    Qt::Key_ScrollLock, Qt::Key_Udiaeresis, Qt::Key_Plus,     Qt::Key_Comma,      Qt::Key_Minus,
    Qt::Key_Period,    Qt::Key_NumberSign, Qt::Key_Odiaeresis, Qt::Key_ssharp,    Qt::Key_AsciiCircum,
    Qt::Key_acute,     Qt::Key_Adiaeresis, Qt::Key_Less,
};

// Qt marks keypad keys with KeypadModifier, so a receiver can tell keypad 5 (VK_NUMPAD5, which
// gives Key_5 with this flag) from the 5 of the main row.
Qt::KeyboardModifiers QtModifiers(unsigned modifiers, bool keypad) {
  Qt::KeyboardModifiers mods;
  if (modifiers & kModShift) mods |= Qt::ShiftModifier;
  if (modifiers & kModControl) mods |= Qt::ControlModifier;
  if (modifiers & kModAlt) mods |= Qt::AltModifier;
  if (keypad) mods |= Qt::KeypadModifier;
  return mods;
}

}  // namespace

QtKey QtKeyFromVirtualKey(unsigned vk) {
  // Letter and digit codes are the same as Qt's key values: 'A' is Qt::Key_A and '7' is Qt::Key_7.
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return {static_cast<int>(vk), false};
  // Qt's function keys are consecutive, so F5 (VK_F1 + 4) gives Qt::Key_F1 + 4, which is
  // Qt::Key_F5.
  if (vk >= VK_F1 && vk <= VK_F24) return {Qt::Key_F1 + static_cast<int>(vk - VK_F1), false};
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return {Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0), true};
  switch (vk) {
    case VK_MULTIPLY: return {Qt::Key_Asterisk, true};
    case VK_ADD: return {Qt::Key_Plus, true};
    case VK_SUBTRACT: return {Qt::Key_Minus, true};
    case VK_DIVIDE: return {Qt::Key_Slash, true};
    // The keypad's decimal key gives a keypad comma.
    case VK_DECIMAL: return {Qt::Key_Comma, true};
    default: break;
  }
  // This is a reverse lookup: the first table key whose code equals vk wins, so the order of
  // kMainKeys decides between Qt keys that share a code. An unmatched code gives key 0.
  for (int key : kMainKeys)
    if (VirtualKeyFromQt(key, false) == vk) return {key, false};
  return {};
}

bool PostKeyStroke(Window& window, unsigned virtualKey, unsigned modifiers) {
  QWidget* target = window.Handle();
  const QtKey key = QtKeyFromVirtualKey(virtualKey);
  if (target == nullptr || key.key == 0) return false;
  const Qt::KeyboardModifiers mods = QtModifiers(modifiers, key.keypad);
  // Both events are queued and not sent; they carry no text, so no character is typed. postEvent
  // takes ownership of each event.
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key.key, mods));
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key.key, mods));
  return true;
}

}  // namespace platform::gui
