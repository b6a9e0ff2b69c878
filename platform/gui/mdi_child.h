#pragma once
// MDI child windows: windows that live inside the MDI client of their
// owner, a shell window (shell_window.h), with a frame, caption and close
// box of their own. The shell tells them of their activation (WM_ACTIVATE);
// a child that is active when it is destroyed hears of its deactivation
// first, as it goes. Without a shell as owner the window is a top-level
// window of its own.
//
// A child is made hidden; Show shows it in the MDI client and makes it the
// active child. Like a top-level window it stays alive while it is shown,
// also when the code that made it has let go of it, until it is closed or
// destroyed.

#include "platform/gui/window.h"

namespace platform::gui {

class ShellWindow;

class MdiChildWindow : public Window {
 public:
  explicit MdiChildWindow(runtime::Object* owner);

  static runtime::ClassInfo& StaticClass();  // "MDICHILDWINDOW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The shell whose MDI client holds the window; null for a window without
  // one.
  ShellWindow* Shell() const;

  // SW_HIDE hides the window; SW_SHOWMINIMIZED and SW_MINIMIZE show it
  // minimised, SW_SHOWMAXIMIZED maximised, every other state as it is; all
  // but the states that show without activating make it the active child.
  void Show(int showState = SW_SHOW) override;

 protected:
  void BeforeDestroy() override;

 private:
  bool inShell_ = false;
};

}  // namespace platform::gui
