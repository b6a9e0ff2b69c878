#pragma once
// A picture object: a bitmap placed at a point of a window's canvas with a
// size, which the window draws itself (from its Expose), asks whether a
// point lies on it and repaints. The point is the lower-left corner of the
// picture in the canvas coordinates of the GUI classes (geometry.h: y
// upwards); the bitmap is drawn scaled to the size.

#include <memory>

#include "platform/gui/geometry.h"
#include "platform/runtime/object.h"

class QPainter;
class QRect;

namespace platform::gui {

class BITMAP;
class Window;

class BITMAPOBJECT : public runtime::Object {
 public:
  BITMAPOBJECT(Point origin, Dimension size, std::shared_ptr<BITMAP> bitmap);

  static runtime::ClassInfo& StaticClass();  // "BITMAPOBJECT"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  Point Origin() const { return origin_; }
  Dimension Size() const { return size_; }
  const std::shared_ptr<BITMAP>& Bitmap() const { return bitmap_; }

  // True when the canvas point lies on the picture (its lower and left
  // edges included, its upper and right edges not).
  bool HitTest(Point point) const;
  // The picture's rectangle in Qt's coordinates of a canvas that high.
  QRect BoundingBox(int canvasHeight) const;
  // Draws the bitmap scaled into its rectangle on the canvas the painter
  // paints, which is that high; a bitmap that did not load draws nothing.
  void Draw(QPainter& painter, int canvasHeight) const;
  // Asks the window to paint the picture's rectangle of its canvas again.
  void RepaintBoundingBox(Window& window) const;

 private:
  Point origin_;
  Dimension size_;
  std::shared_ptr<BITMAP> bitmap_;
};

}  // namespace platform::gui
