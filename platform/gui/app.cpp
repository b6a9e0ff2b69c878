/*
 * Runs the Qt event loop for the program's APP object and ends it on request; a quit asked for
 * before Exec makes Exec return 0 without entering the loop.
 */
#include "platform/gui/app.h"

#include <QApplication>

#include "platform/gui/event_pump.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"

namespace platform::gui {

runtime::ClassInfo& APP::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("APP", &runtime::AppClassInfo())
                                       .Def<&APP::Exec>("EXEC")
                                       .Def<runtime::AnswersNil<&APP::Quit>>("QUIT");
  return info;
}

int APP::Exec() {
  if (quitRequested_ || running_ || QCoreApplication::instance() == nullptr) return 0;
  // Without this, closing the last window would end the loop, which only Quit may do.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  running_ = true;
  const int code = QCoreApplication::exec();
  running_ = false;
  return code;
}

void APP::ProcessEvents() { ProcessPendingEvents(); }

void APP::Quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  if (running_) QCoreApplication::exit(0);
}

}  // namespace platform::gui
