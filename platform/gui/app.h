#pragma once
// The application class APP: the main event loop of the program. The
// program's application object derives from it; its class table stands on
// the platform's "APP" table, so that the object answers IsInstanceOf("APP").
// The QApplication itself is made by the program's entry before any window.

#include "platform/runtime/object.h"

namespace platform::gui {

class APP : public runtime::Object {
 public:
  static runtime::ClassInfo& StaticClass();  // "APP"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Runs the main event loop until Quit; returns at once when Quit came
  // before. Windows closing do not end the loop, only Quit does.
  int Exec();
  // Handles the window events that are waiting now and returns.
  void ProcessEvents();
  // Asks the main loop to end. A repeated request changes nothing.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }
  bool IsRunning() const { return running_; }

 private:
  bool quitRequested_ = false;
  bool running_ = false;
};

}  // namespace platform::gui
