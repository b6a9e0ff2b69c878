#include "platform/gui/shell_window.h"

#include <QLayout>
#include <QMainWindow>

namespace platform::gui {

ShellWindow::ShellWindow(runtime::Object* owner) : Window(owner) {
  auto* main = new QMainWindow();
  auto* canvas = new QWidget(main);
  main->setCentralWidget(canvas);
  Attach(main, canvas);
  SetSize({640, 480});
}

void ShellWindow::SetSize(Dimension size) {
  Window::SetSize(size);
  // A hidden window gets no resize event that would lay it out.
  if (QWidget* widget = Handle(); widget != nullptr && widget->layout() != nullptr)
    widget->layout()->setGeometry(widget->rect());
}

runtime::ClassInfo& ShellWindow::StaticClass() {
  static runtime::ClassInfo info("SHELLWINDOW", &Window::StaticClass());
  return info;
}

}  // namespace platform::gui
