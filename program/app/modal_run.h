#pragma once
// Showing a modal dialog of the application goes through one seam: the real
// runner shows the dialog, whose modal show waits until it has ended; tests
// install a runner that plays the user's part on the dialog instead, so no
// test waits on a window.

#include "platform/gui/dialog.h"

namespace quorvell {

class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  // Shows the dialog and returns once it has ended.
  virtual void Run(platform::gui::DialogWindow& dialog) = 0;
};

// Runs the dialog through the installed runner.
void RunModal(platform::gui::DialogWindow& dialog);

// Installs a runner for the lifetime of this object.
class ScopedModalRunner {
 public:
  explicit ScopedModalRunner(ModalRunner& runner);
  ~ScopedModalRunner();
  ScopedModalRunner(const ScopedModalRunner&) = delete;
  ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;

 private:
  ModalRunner* previous_;
};

}  // namespace quorvell
