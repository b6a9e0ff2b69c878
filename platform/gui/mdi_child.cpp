#include "platform/gui/mdi_child.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "platform/gui/protect.h"
#include "platform/gui/shell_window.h"

namespace platform::gui {

MdiChildWindow::MdiChildWindow(runtime::Object* owner) : Window(owner) {
  auto* canvas = new QWidget();
  Place(canvas, canvas, false);
  SetSize({400, 300});
}

MdiChildWindow::MdiChildWindow(runtime::Object* owner, QWidget* content, QWidget* canvas, bool embedded)
    : Window(owner) {
  Place(content, canvas, embedded);
}

void MdiChildWindow::Place(QWidget* content, QWidget* canvas, bool embedded) {
  Window* ownerWindow = OwnerWindow();
  auto* shell = dynamic_cast<ShellWindow*>(ownerWindow);
  if (embedded && ownerWindow != nullptr && !ownerWindow->IsDestroyed() && ownerWindow->Canvas() != nullptr) {
    content->setParent(ownerWindow->Canvas());
    content->hide();
    Attach(content, canvas == content ? nullptr : canvas);
  } else if (shell != nullptr && !shell->IsDestroyed() && shell->Area() != nullptr) {
    QMdiSubWindow* frame = shell->Area()->addSubWindow(content);
    // The window object decides when the frame goes (Destroy).
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    frame->hide();
    inShell_ = true;
    Attach(frame, canvas);
  } else {
    Attach(content, canvas == content ? nullptr : canvas);
  }
}

void MdiChildWindow::SizeContent(QWidget* content, QSize size) {
  content->resize(size);
  auto* frame = qobject_cast<QMdiSubWindow*>(Handle());
  if (frame == nullptr || frame->widget() != content) return;
  // The frame's layout gives the content at least its minimum size: held
  // at the size for a moment, it yields the frame's size around it.
  const QSize minimum = content->minimumSize();
  content->setMinimumSize(size);
  frame->resize(frame->minimumSizeHint().expandedTo(frame->minimumSize()));
  content->setMinimumSize(minimum);
}

runtime::ClassInfo& MdiChildWindow::StaticClass() {
  static runtime::ClassInfo info("MDICHILDWINDOW", &Window::StaticClass());
  return info;
}

ShellWindow* MdiChildWindow::Shell() const {
  return inShell_ ? dynamic_cast<ShellWindow*>(OwnerWindow()) : nullptr;
}

void MdiChildWindow::Show(int showState) {
  if (!inShell_) {
    Window::Show(showState);
    return;
  }
  QWidget* frame = Handle();
  if (frame == nullptr) return;
  if (showState == SW_HIDE) {
    frame->hide();
    return;
  }
  KeepAlive();
  ChangeStateQuietly([&] {
    switch (showState) {
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
      case SW_SHOWMINNOACTIVE: frame->showMinimized(); break;
      case SW_SHOWMAXIMIZED: frame->showMaximized(); break;
      case SW_SHOWNORMAL:
      case SW_RESTORE: frame->showNormal(); break;
      default: frame->show(); break;
    }
  });
  if (showState == SW_SHOWNOACTIVATE || showState == SW_SHOWNA || showState == SW_SHOWMINNOACTIVE) return;
  ShellWindow* shell = Shell();
  if (shell != nullptr && shell->Area() != nullptr)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame)) shell->Area()->setActiveSubWindow(sub);
}

void MdiChildWindow::SetSizingBorder(bool sizing) {
  sizingBorder_ = sizing;
  QWidget* frame = Handle();
  if (frame == nullptr) return;
  if (sizing) {
    frame->setMinimumSize(0, 0);
    frame->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    frame->setFixedSize(frame->size());
  }
}

void MdiChildWindow::SetMaximizeBox(bool on) {
  maximizeBox_ = on;
  QWidget* frame = Handle();
  if (frame == nullptr) return;
  // The frame's buttons named one by one: title, system menu, minimise and
  // close, the maximise box as asked.
  Qt::WindowFlags flags = (frame->windowFlags() & Qt::WindowType_Mask) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint;
  flags.setFlag(Qt::WindowMaximizeButtonHint, on);
  if (flags == frame->windowFlags()) return;
  // Changing the flags hides a window; it shows again as it was.
  const bool visible = frame->isVisible();
  frame->setWindowFlags(flags);
  if (visible) frame->show();
}

void MdiChildWindow::SetCloseItemEnabled(bool enabled) {
  closeItemEnabled_ = enabled;
  auto* frame = qobject_cast<QMdiSubWindow*>(Handle());
  if (frame == nullptr || frame->systemMenu() == nullptr) return;
  // The frame's Close item is the one that carries the standard close key.
  for (QAction* action : frame->systemMenu()->actions())
    if (action->shortcut() == QKeySequence(QKeySequence::Close)) action->setEnabled(enabled);
}

void MdiChildWindow::BeforeDestroy() {
  ShellWindow* shell = Shell();
  if (shell == nullptr || !shell->activeChild_.Refers(this)) return;
  // The active child hears of its deactivation while it goes; the shell
  // then has no active child until another one becomes active.
  shell->activeChild_ = WindowRef();
  Protect([&] {
    Event off{WM_ACTIVATE, WA_INACTIVE};
    Dispatch(off);
  });
}

}  // namespace platform::gui
