/*
 * Picks the window that unowned boxes stand over: the visible active window, else the visible kept
 * main window.
 */
#include "platform/gui/program_window.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace platform::gui {
namespace {

QPointer<QWidget>& KeptMainWindow() {
  // A QPointer, so it reads null once the main window is deleted.
  static QPointer<QWidget> main;
  return main;
}

}  // namespace

QWidget* ProgramWindow(const QWidget* except) {
  const auto counts = [except](QWidget* window) {
    return window != nullptr && window != except && window->isVisible();
  };
  if (QWidget* active = QApplication::activeWindow(); counts(active)) return active;
  if (QWidget* main = KeptMainWindow().data(); counts(main)) return main;
  return nullptr;
}

void SetProgramMainWindow(QWidget* window) { KeptMainWindow() = window; }

}  // namespace platform::gui
