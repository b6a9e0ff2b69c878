#include "platform/gui/shell_window.h"

#include <QMainWindow>

namespace platform::gui {

ShellWindow::ShellWindow(runtime::Object* owner) : Window(owner) {
  auto* main = new QMainWindow();
  auto* canvas = new QWidget(main);
  main->setCentralWidget(canvas);
  main->resize(640, 480);
  Attach(main, canvas);
}

runtime::ClassInfo& ShellWindow::StaticClass() {
  static runtime::ClassInfo info("SHELLWINDOW", &Window::StaticClass());
  return info;
}

}  // namespace platform::gui
