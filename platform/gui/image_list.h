#pragma once
// An image list: small pictures of one size that list views, tree views and
// tab controls show beside their items, addressed by their number (from 1;
// 0 means no picture).

#include <vector>

#include <QIcon>
#include <QPixmap>

#include "platform/gui/geometry.h"
#include "platform/runtime/object.h"

namespace platform::gui {

class ICON;

class ImageList : public runtime::Object {
 public:
  explicit ImageList(Dimension size = {16, 16});

  static runtime::ClassInfo& StaticClass();  // "IMAGELIST"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  Dimension ImageSize() const { return size_; }
  // Adds a picture, drawn at the list's size; returns its number, 0 when
  // the icon holds no picture.
  int Add(const ICON& icon);
  int Add(const QPixmap& pixmap);
  int ImageCount() const { return static_cast<int>(images_.size()); }
  // The picture of a number; a null icon for 0 or a number beyond the list.
  QIcon Image(int number) const;

 private:
  Dimension size_;
  std::vector<QPixmap> images_;
};

}  // namespace platform::gui
