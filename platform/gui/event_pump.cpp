/*
 * Handles the events already queued by running Qt's event loop once, and only on the application's
 * own thread.
 */
#include "platform/gui/event_pump.h"

#include <QCoreApplication>
#include <QThread>

namespace platform::gui {

void ProcessPendingEvents() {
  auto* app = QCoreApplication::instance();
  // With no application, or when called from another thread, it returns without handling anything.
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace platform::gui
