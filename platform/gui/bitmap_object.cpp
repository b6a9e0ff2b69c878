/*
 * Places a bitmap on a canvas whose y axis points up, and turns its rectangle into Qt's downward
 * coordinates for hit tests, drawing and repaint requests.
 */
#include "platform/gui/bitmap_object.h"

#include <QPainter>
#include <QRect>
#include <QWidget>

#include "platform/gui/picture.h"
#include "platform/gui/window.h"

namespace platform::gui {

BITMAPOBJECT::BITMAPOBJECT(Point origin, Dimension size, std::shared_ptr<BITMAP> bitmap)
    : origin_(origin), size_(size), bitmap_(std::move(bitmap)) {}

runtime::ClassInfo& BITMAPOBJECT::StaticClass() {
  static runtime::ClassInfo info("BITMAPOBJECT", &Object::StaticClass());
  return info;
}

bool BITMAPOBJECT::HitTest(Point point) const {
  return point.x >= origin_.x && point.x < origin_.x + size_.width && point.y >= origin_.y &&
         point.y < origin_.y + size_.height;
}

QRect BITMAPOBJECT::BoundingBox(int canvasHeight) const {
  // Flips y: origin (10, 20) and size 30×40 on a canvas 100 high give a top of 100 − 20 − 40 = 40,
  // so QRect(10, 40, 30, 40).
  return QRect(origin_.x, canvasHeight - origin_.y - size_.height, size_.width, size_.height);
}

void BITMAPOBJECT::Draw(QPainter& painter, int canvasHeight) const {
  // A missing bitmap or an empty or negative size draws nothing.
  if (!bitmap_ || !bitmap_->Loaded() || size_.width <= 0 || size_.height <= 0) return;
  painter.drawImage(BoundingBox(canvasHeight), bitmap_->ToQImage());
}

void BITMAPOBJECT::RepaintBoundingBox(Window& window) const {
  // Uses the canvas's current height, the same one Draw is given for that canvas.
  if (QWidget* canvas = window.Canvas()) canvas->update(BoundingBox(canvas->height()));
}

}  // namespace platform::gui
