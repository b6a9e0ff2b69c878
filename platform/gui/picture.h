#pragma once
// Picture resources: icons, bitmaps and mouse pointers, loaded by name from
// a module's resources (resource.h). A resource that the module does not
// hold leaves the object without a picture (Loaded() is false); windows then
// keep what they showed before.

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include "platform/gui/geometry.h"
#include "platform/gui/resource.h"
#include "platform/runtime/object.h"

namespace platform::gui {

class ICON : public runtime::Object {
 public:
  explicit ICON(const ResourceId& id);

  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  bool Loaded() const { return !icon_.isNull(); }
  // The size of the first image of the icon; 0 x 0 when not loaded.
  Dimension Size() const { return size_; }
  const QIcon& ToQIcon() const { return icon_; }
  // The icon drawn at the given size (its nearest image, scaled).
  QPixmap ToPixmap(Dimension size) const;

 private:
  QIcon icon_;
  Dimension size_;
};

class BITMAP : public runtime::Object {
 public:
  explicit BITMAP(const ResourceId& id);
  // A bitmap drawn by code.
  explicit BITMAP(QImage image) : image_(std::move(image)) {}

  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  bool Loaded() const { return !image_.isNull(); }
  Dimension Size() const { return {image_.width(), image_.height()}; }
  const QImage& ToQImage() const { return image_; }
  QPixmap ToQPixmap() const { return QPixmap::fromImage(image_); }

 private:
  QImage image_;
};

class POINTER : public runtime::Object {
 public:
  // The platform's predefined pointers, by the numbers the code passes.
  enum Kind : int { kHourglass = 5, kArrow = 6 };

  // A predefined pointer; an unknown number gives the arrow.
  explicit POINTER(int kind = kArrow);
  // A pointer resource; without one the arrow stands in.
  explicit POINTER(const ResourceId& id);

  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // False for a resource pointer whose resource is missing.
  bool Loaded() const { return loaded_; }
  Point HotSpot() const { return hotSpot_; }  // from the upper-left corner
  QCursor ToQCursor() const;

 private:
  Qt::CursorShape shape_ = Qt::ArrowCursor;
  QImage image_;
  Point hotSpot_;
  bool loaded_ = true;
};

}  // namespace platform::gui
