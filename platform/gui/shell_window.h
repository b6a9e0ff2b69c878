#pragma once
// The application's shell window: the main window that owns the program's
// other windows. So far it is a top-level main window with a canvas and the
// class SHELLWINDOW, by which the library finds the shell that owns a
// window (the library's GetShell); the MDI framework of the shell builds on
// it.

#include "platform/gui/window.h"

namespace platform::gui {

class ShellWindow : public Window {
 public:
  // A hidden main window; `owner` is the application object or nobody.
  explicit ShellWindow(runtime::Object* owner = nullptr);

  static runtime::ClassInfo& StaticClass();  // "SHELLWINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The canvas follows at once, also while the window is hidden, so that
  // windows placed on it before it shows land where they are meant to.
  void SetSize(Dimension size) override;
};

}  // namespace platform::gui
