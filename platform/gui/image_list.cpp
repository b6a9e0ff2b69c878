/*
 * Keeps small pictures scaled to one size and numbers them from 1: each Add appends a picture and
 * returns its number, and Image turns a number back into an icon.
 */
#include "platform/gui/image_list.h"

#include "platform/gui/picture.h"

namespace platform::gui {

ImageList::ImageList(Dimension size) : size_(size) {}

runtime::ClassInfo& ImageList::StaticClass() {
  static runtime::ClassInfo info("IMAGELIST", &Object::StaticClass());
  return info;
}

int ImageList::Add(const ICON& icon) {
  if (!icon.Loaded()) return 0;
  return Add(icon.ToPixmap(size_));
}

int ImageList::Add(const QPixmap& pixmap) {
  if (pixmap.isNull()) return 0;
  // A picture already at the list's size is kept as it is; any other is stretched to it without
  // keeping its proportions, so 32×24 becomes 16×16.
  QPixmap scaled = pixmap.size() == QSize(size_.width, size_.height)
                       ? pixmap
                       : pixmap.scaled(size_.width, size_.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(std::move(scaled));
  // The new picture is last, so its number is the new count: the first gets 1.
  return ImageCount();
}

QIcon ImageList::Image(int number) const {
  if (number < 1 || number > ImageCount()) return {};
  return QIcon(images_[static_cast<std::size_t>(number - 1)]);
}

}  // namespace platform::gui
