/*
 * Blocks the GUI thread in a nested event loop until the user releases a key or the left or right
 * mouse button, while an application-wide event filter swallows input. WaitForKeyOrButtonRelease
 * installs a ReleaseFilter on the application, runs the loop and removes the filter once the loop
 * has quit. The filter sorts events with IsInputEvent and EndsTheWait and quits the loop on the
 * first release that ends the wait.
 */
#include "platform/gui/input_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QThread>

namespace platform::gui {

namespace {

// The event types that count as user input are keyboard, shortcut, mouse in the client and
// non-client areas, wheel, context menu, touch and tablet; every other type passes the filter
// untouched.
bool IsInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
      return true;
    default:
      return false;
  }
}

// A middle-button release returns false here, so it is swallowed like any other input and the wait
// goes on.
bool EndsTheWait(const QEvent* event) {
  if (event->type() == QEvent::KeyRelease) return true;
  if (event->type() != QEvent::MouseButtonRelease) return false;
  const auto button = static_cast<const QMouseEvent*>(event)->button();
  return button == Qt::LeftButton || button == Qt::RightButton;
}

// Swallows input until the first release that ends the wait; after it,
// events that are still being delivered in the same pass go through.
class ReleaseFilter : public QObject {
 public:
  explicit ReleaseFilter(QEventLoop& loop) : loop_(loop) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Once done_ is set, input still being delivered in the same pass reaches its widgets; the
    // ending release itself was swallowed below.
    if (done_ || !IsInputEvent(event->type())) return QObject::eventFilter(watched, event);
    if (EndsTheWait(event)) {
      done_ = true;
      loop_.quit();
    }
    return true;
  }

 private:
  QEventLoop& loop_;
  bool done_ = false;
};

}  // namespace

void WaitForKeyOrButtonRelease() {
  auto* app = QCoreApplication::instance();
  // The loop runs only on the application's thread, the thread whose events the filter sees.
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  QEventLoop loop;
  ReleaseFilter filter(loop);
  app->installEventFilter(&filter);
  loop.exec();
  // The filter lives in this stack frame, so it must be removed before the function returns.
  app->removeEventFilter(&filter);
}

}  // namespace platform::gui
