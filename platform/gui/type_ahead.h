#pragma once
// Keys typed ahead. The window system hands over keys that come together one
// after another, each delivered whole before the next, and nothing the
// program left for later (a focus it moves once the event being handled is
// through, a window it shows) happens between two of them. Keys that come
// while a window is not ready for them (its form opening, the focus on its
// way to the first field, a wait window standing) are held: they are
// delivered in the order typed once it is ready, each to the window and the
// field that have the focus then, as if typed at that moment, through the
// shortcuts as a key typed is. Keys typed while held keys wait are held too,
// so that no key overtakes another.
//
// Keys of the modifiers alone (Shift, Ctrl, Alt) are never held: a held key
// carries the modifiers it was typed with.

#include <QPointer>
#include <QWidget>

namespace platform::gui {

// Which keys a hold takes.
enum class HeldFrom {
  // Every key delivered to the window while its focus stays where it was
  // when the hold began: a focus the program gives to another of its
  // widgets meanwhile ends the hold.
  kWindow,
  // Every key delivered to any window, but those the window acts on
  // itself: Esc, the keys that press its button with the focus, its
  // buttons' Alt letters. On X, a key delivered to a window that a modal
  // window keeps from input (before the window manager has given the
  // keyboard to the modal window) is held too, as one typed into the modal
  // window, where Qt would drop it.
  kEveryWindowButWhatItTakes,
};

class KeysHeld {
 public:
  // Holds the keys the window system delivers from now on, as `from` says.
  // The keys of a modal window shown later above the window (a box) are
  // never held.
  explicit KeysHeld(QWidget* window, HeldFrom from = HeldFrom::kWindow);
  // The held keys go on, once no other hold stands, after the event being
  // handled is through.
  ~KeysHeld();
  KeysHeld(const KeysHeld&) = delete;
  KeysHeld& operator=(const KeysHeld&) = delete;

 private:
  friend class TypeAhead;
  // Whether the hold takes a key the window system delivers to the window.
  bool Holds(const QWidget* window, int key, Qt::KeyboardModifiers modifiers) const;

  QPointer<QWidget> window_;
  HeldFrom from_;
  QPointer<QWidget> modalBefore_;
  QPointer<QWidget> focusBefore_;  // the window's focus widget at the start
};

}  // namespace platform::gui
