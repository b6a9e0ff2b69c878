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
//
// The Close item of the window's system menu (the frame's menu inside the
// shell) can be greyed; the item is found by what it does, not by its
// position. A greyed Close item does not by itself keep the window open:
// the window's QueryClose decides that.

#include <QSize>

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

  // The frame: a sizing border (the user may resize the window) or a fixed
  // one, and the maximise box on or off.
  void SetSizingBorder(bool sizing);
  bool SizingBorder() const { return sizingBorder_; }
  void SetMaximizeBox(bool on);
  bool MaximizeBox() const { return maximizeBox_; }

  // Esc in the child or its controls stops at the child.
  bool IsEscapeTarget() const override { return inShell_ || Window::IsEscapeTarget(); }

  // Enables or greys the Close item of the system menu.
  void SetCloseItemEnabled(bool enabled);
  bool CloseItemEnabled() const { return closeItemEnabled_; }

 protected:
  // A window whose widget is `content`, with `canvas` (a widget inside
  // content) as its canvas. Embedded, it is a child of the owner window's
  // canvas (a part of the owner's form), without a frame of its own;
  // otherwise it is placed as above.
  MdiChildWindow(runtime::Object* owner, QWidget* content, QWidget* canvas, bool embedded);

  void BeforeDestroy() override;

  // Sizes the window so that its content (the widget the window was made
  // with) is `size`: in the shell the frame around it grows by its border
  // and title bar. Windows are sized so before anyone places them by their
  // size (centring reads the frame's).
  void SizeContent(QWidget* content, QSize size);

 private:
  void Place(QWidget* content, QWidget* canvas, bool embedded);

  bool inShell_ = false;
  bool closeItemEnabled_ = true;
  bool sizingBorder_ = true;
  bool maximizeBox_ = true;
};

}  // namespace platform::gui
