#include "library/util/window_helpers.h"

#include <QWidget>

namespace tessaral {

void ShiftRect(RECT& rect, std::int32_t horizontal, std::int32_t vertical) {
  rect.left += horizontal;
  rect.right += horizontal;
  rect.top += vertical;
  rect.bottom += vertical;
}

void SetPaletteCaption(QWidget* window) {
  // A control inside a window keeps its place in it.
  if (window == nullptr || !window->isWindow()) return;
  const bool shown = window->isVisible();
  const QRect frame = window->geometry();
  // Changing the window flags takes the window off the screen; it comes
  // back at its old place.
  window->setWindowFlag(Qt::Tool, true);
  window->setGeometry(frame);
  if (shown) window->show();
  window->raise();
}

}  // namespace tessaral
