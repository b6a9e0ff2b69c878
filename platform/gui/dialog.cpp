/*
 * Builds a dialog window from a dialog template and runs it modally when asked. The constructor
 * turns the template's styles into Qt window flags, puts a child dialog on the owner's canvas or a
 * top-level one relative to ReferenceRect, and sizes and places it in pixels converted from dialog
 * units. Show runs a nested event loop for a modal top-level dialog; EndDialog stores the result
 * and destroys the window, and BeforeDestroy quits that loop so Show returns.
 */
#include "platform/gui/dialog.h"

#include <QDialog>

#include "platform/gui/activation_return.h"
#include "platform/gui/drawing.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/recovery.h"

namespace platform::gui {
namespace {

Qt::WindowFlags TopLevelFlags(const DialogTemplate& t) {
  // Every bit of WS_CAPTION must be set for a title bar; otherwise the dialog is frameless.
  Qt::WindowFlags flags = (t.exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Dialog;
  flags |= Qt::CustomizeWindowHint;
  if ((t.style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::WindowTitleHint;
  } else {
    flags |= Qt::FramelessWindowHint;
  }
  if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (t.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  if (t.exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

}  // namespace

DialogWindow::DialogWindow(runtime::Object* owner, const ResourceId& resource, bool modal)
    : Window(owner), template_(LoadDialogTemplate(resource)), modal_(modal) {
  const DialogTemplate& t = *template_;
  SetStyleBits(t.style, t.exStyle);
  const bool child = (t.style & WS_CHILD) != 0;
  Window* ownerWindow = OwnerWindow();
  // A child dialog lives on its owner's canvas, so it cannot be built without one.
  if (child && (ownerWindow == nullptr || ownerWindow->Canvas() == nullptr))
    throw runtime::RuntimeError("Dialog " + t.name + " braucht ein Fenster als Besitzer");
  QWidget* parent = ownerWindow == nullptr ? nullptr : child ? ownerWindow->Canvas() : ownerWindow->Handle();
  auto* dialog = new QDialog(parent, child ? Qt::Widget : TopLevelFlags(t));
  dialog->setFont(FONT(FontFamily::Any, t.fontSize, t.fontFace).ToQFont());
  dialog->setWindowTitle(ToQString(t.caption));
  Attach(dialog);
  BuildControls(template_, resource.module);

  const DialogUnits units = DialogBaseUnits(t.fontFace, t.fontSize);
  const QSize canvas(units.ToPixelsX(t.width), units.ToPixelsY(t.height));
  // A child or a thick-framed dialog gets the template's size as a start and may be resized; any
  // other dialog keeps it fixed.
  if (child || (t.style & WS_THICKFRAME)) {
    dialog->resize(canvas);
  } else {
    dialog->setFixedSize(canvas);
  }
  const QPoint offset(units.ToPixelsX(t.x), units.ToPixelsY(t.y));
  if (child) {
    dialog->move(offset);
  } else {
    const QRect ref = ReferenceRect();
    // Example: a reference centre of (500, 400) and a canvas of 200 by 100 place a DS_CENTER
    // dialog at (400, 350); without DS_CENTER the template's offset counts from the reference's
    // top left.
    dialog->move((t.style & DS_CENTER) ? ref.center() - QPoint(canvas.width() / 2, canvas.height() / 2)
                                       : ref.topLeft() + offset);
  }
  dialog->setEnabled((t.style & WS_DISABLED) == 0);
  NoteCanvasSize();
}

runtime::ClassInfo& DialogWindow::StaticClass() {
  using D = DialogWindow;
  static runtime::ClassInfo info = runtime::ClassTable("DIALOGWINDOW", &Window::StaticClass())
                                       .Def<runtime::AnswersNil<&D::EndDialog>>("ENDDIALOG")
                                       .Prop<&D::Result>("RESULT");
  return info;
}

void DialogWindow::Show(int showState) {
  if (Handle() == nullptr || IsDestroyed()) return;
  // The strong reference keeps the window alive through the nested loop.
  auto keep = weak_from_this().lock();
  // Non-modal dialogs, a dialog whose loop already runs, child dialogs and hiding all take the
  // plain show.
  if (!modal_ || loop_ != nullptr || !Handle()->isWindow() || showState == SW_HIDE) {
    Window::Show(showState);
    return;
  }
  const ActivationReturn activationReturn;
  // Qt takes a new modality only when a window is shown: one that code
  // already showed (to centre it, say) is shown anew.
  if (Handle()->isVisible() && Handle()->windowModality() != Qt::ApplicationModal) Handle()->hide();
  Handle()->setWindowModality(Qt::ApplicationModal);
  Window::Show(showState);
  if (IsDestroyed()) return;  // ended while it was being shown
  QEventLoop loop;
  loop_ = &loop;
  // Also when Qt deletes the widget under the dialog (its owner's widget
  // went), the wait ends.
  QObject::connect(Handle(), &QObject::destroyed, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::DialogExec);
  // Cleared so a later BeforeDestroy does not touch the finished loop.
  loop_ = nullptr;
}

void DialogWindow::BeforeDestroy() {
  if (loop_ != nullptr) loop_->quit();
}

void DialogWindow::EndDialog(int result) {
  result_ = result;
  Destroy();  // ends a modal Show
}

// Closing ends the dialog with the result it already has.
void DialogWindow::Close(Event&) { DialogWindow::EndDialog(result_); }

}  // namespace platform::gui
