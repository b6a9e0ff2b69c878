#include "platform/gui/activation_return.h"

#include <QApplication>
#include <QEvent>

namespace platform::gui {

namespace {

// Whether a modal window other than the window keeps it from input.
bool KeptFromInput(const QWidget* window) {
  const QWidget* modal = QApplication::activeModalWidget();
  return modal != nullptr && modal != window;
}

// Watches the keys the window system delivers (InstallActivationFollowsKeys).
class ActivationFollowsKeys : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A key is offered to the shortcuts (ShortcutOverride) before it is
    // pressed; the window it reaches is made active first.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && event->spontaneous() &&
        watched->isWidgetType()) {
      QWidget* window = static_cast<QWidget*>(watched)->window();
      const QWidget* active = QApplication::activeWindow();
      if ((active == nullptr || !active->isVisible()) && QApplication::activePopupWidget() == nullptr)
        ActivateAgain(window);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

ActivationReturn::ActivationReturn() : before_(QApplication::activeWindow()) {}

ActivationReturn::~ActivationReturn() { ActivateAgain(before_.data()); }

void ActivateAgain(QWidget* window) {
  if (window == nullptr || !window->isVisible() || window->isMinimized()) return;
  if (QApplication::activeWindow() == window) return;
  if (KeptFromInput(window)) return;
  window->activateWindow();
  // The window manager answers the request when it gets to it, and not at
  // all where it shows the window active already: the program takes the
  // window as active now.
  if (QApplication::activeWindow() != window) QApplication::setActiveWindow(window);
}

void InstallActivationFollowsKeys() {
  static ActivationFollowsKeys watcher;
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->removeEventFilter(&watcher);
    app->installEventFilter(&watcher);
  }
}

}  // namespace platform::gui
