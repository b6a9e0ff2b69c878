#pragma once
// A modal window (a dialog, a box) hands the activation back when it ends:
// the window that was active when it opened is active again, with its focus
// where it was. Window managers hand it on themselves, but not always: when a
// box and the dialog under it close at once, the activation may be given to
// the dialog already gone, and no window takes the keys typed next.

#include <QPointer>
#include <QWidget>

namespace platform::gui {

class ActivationReturn {
 public:
  // Notes the window active now.
  ActivationReturn();
  // Activates that window again, unless it is gone, hidden, already active or
  // kept from input by another modal window still open.
  ~ActivationReturn();
  ActivationReturn(const ActivationReturn&) = delete;
  ActivationReturn& operator=(const ActivationReturn&) = delete;

 private:
  QPointer<QWidget> before_;
};

}  // namespace platform::gui
