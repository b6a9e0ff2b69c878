#include "platform/gui/activation_return.h"

#include <QApplication>

namespace platform::gui {

ActivationReturn::ActivationReturn() : before_(QApplication::activeWindow()) {}

ActivationReturn::~ActivationReturn() {
  QWidget* window = before_.data();
  if (window == nullptr || !window->isVisible() || window->isMinimized()) return;
  if (QApplication::activeWindow() == window) return;
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != window) return;
  window->activateWindow();
}

}  // namespace platform::gui
