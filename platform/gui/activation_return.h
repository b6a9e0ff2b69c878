#pragma once
// A modal window (a dialog, a box, a wait window over a job) hands the
// activation back when it ends: the window that was active when it opened is
// active again, with its focus where it was. Window managers hand it on
// themselves, but not always: when a box and the dialog under it close at
// once, the activation may be given to the dialog already gone, and no window
// takes the keys typed next.
//
// The window system's word that it activated a window may also reach the
// program only after that window went: Qt then activates the window gone and
// so none, while the window manager shows the window before as active and
// sends no further word. Keys still reach that window's focus widget, but
// its shortcuts (the buttons' Alt letters among them) do not fire. The
// window a key of the window system reaches is the one it shows active:
// InstallActivationFollowsKeys makes it the program's active window too.

#include <QPointer>
#include <QWidget>

namespace platform::gui {

class ActivationReturn {
 public:
  // Notes the window active now.
  ActivationReturn();
  // Activates that window again (ActivateAgain).
  ~ActivationReturn();
  ActivationReturn(const ActivationReturn&) = delete;
  ActivationReturn& operator=(const ActivationReturn&) = delete;

 private:
  QPointer<QWidget> before_;
};

// Makes the window the active one, for the window manager and for the
// program alike, unless it is gone, hidden, minimized, already active or
// kept from input by another modal window.
void ActivateAgain(QWidget* window);

// From now on, a key the window system delivers to a window that the
// program does not hold active (no window is, or one hidden) makes that
// window active before the key's shortcuts are looked up, unless a modal
// window or a pop-up keeps it from input.
void InstallActivationFollowsKeys();

}  // namespace platform::gui
