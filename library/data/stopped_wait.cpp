#include "library/data/stopped_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QObject>
#include <QWidget>

namespace tessaral {

namespace {

bool clerkStopped = false;
std::uint64_t clerkStops = 0;

// Whether the input goes to a message box: its answer is no act of the
// clerk's on the program's windows.
bool ToABox(QObject* watched) {
  auto* widget = qobject_cast<QWidget*>(watched);
  return widget != nullptr && qobject_cast<QMessageBox*>(widget->window()) != nullptr;
}

// Watches the program's input while a stop stands: the clerk's next key or
// mouse button ends it.
class ClerkActs : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && !ToABox(watched)) ForgetWaitStoppedByClerk();
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
        if (!ToABox(watched)) ForgetWaitStoppedByClerk();
        break;
      default: break;
    }
    return QObject::eventFilter(watched, event);
  }
};

ClerkActs& ClerkActsWatcher() {
  static ClerkActs watcher;
  return watcher;
}

}  // namespace

void NoteWaitStoppedByClerk() {
  ++clerkStops;
  if (clerkStopped) return;
  clerkStopped = true;
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(&ClerkActsWatcher());
}

bool WaitStoppedByClerk() { return clerkStopped; }

std::uint64_t WaitsStoppedByClerk() { return clerkStops; }

void ForgetWaitStoppedByClerk() {
  if (!clerkStopped) return;
  clerkStopped = false;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(&ClerkActsWatcher());
}

}  // namespace tessaral
