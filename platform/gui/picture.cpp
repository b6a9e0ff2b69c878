/*
 * Decodes icon, bitmap and pointer resources, read through ReadResource, with Qt's image readers.
 * ICON keeps every image of the file in one QIcon; BITMAP and POINTER keep the first. A cursor
 * file is recognised by its header and decoded as an icon once its type word is changed, so its
 * stored hot spot is kept.
 */
#include "platform/gui/picture.h"

#include <QBuffer>
#include <QImageReader>

namespace platform::gui {
namespace {

// Every image a resource holds (an .ico file may hold several sizes).
std::vector<QImage> ReadImages(const QByteArray& bytes, const char* format = nullptr) {
  std::vector<QImage> images;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // With a format named, the content is not sniffed, so cursor bytes patched to type 1 are read as
  // an icon.
  reader.setDecideFormatFromContent(format == nullptr);
  do {
    QImage image = reader.read();
    if (image.isNull()) break;
    images.push_back(std::move(image));
  } while (reader.jumpToNextImage());
  return images;
}

// Little-endian 16-bit value at the offset: bytes 0x20 0x01 give 0x0120 = 288. The caller keeps at
// + 1 within the array.
quint16 Word(const QByteArray& bytes, int at) {
  return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) |
                              static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// A cursor file is an icon file whose directory says type 2 and keeps the
// hot spot where an icon keeps planes and bit count. Reads the hot spot of
// the first image and decodes the picture as an icon.
bool ReadCursorFile(const QByteArray& bytes, QImage& image, Point& hotSpot) {
  constexpr int kDirectory = 6, kEntry = 16;
  // Needs the 6-byte header and one 16-byte directory entry, so at least 22 bytes.
  if (bytes.size() < kDirectory + kEntry) return false;
  if (Word(bytes, 0) != 0 || Word(bytes, 2) != 2 || Word(bytes, 4) == 0) return false;
  hotSpot = {Word(bytes, kDirectory + 4), Word(bytes, kDirectory + 6)};
  QByteArray asIcon = bytes;
  // Changes the low byte of the type word, turning 2 into 1 so the bytes read as an icon file.
  asIcon[2] = 1;
  const auto images = ReadImages(asIcon, "ico");
  if (images.empty()) return false;
  image = images.front();
  return true;
}

}  // namespace

ICON::ICON(const ResourceId& id) {
  const auto bytes = ReadResource(ResourceKind::Icon, id);
  if (!bytes) return;
  const auto images = ReadImages(*bytes);
  for (const QImage& image : images) icon_.addPixmap(QPixmap::fromImage(image));
  if (!images.empty()) size_ = {images.front().width(), images.front().height()};
}

runtime::ClassInfo& ICON::StaticClass() {
  static runtime::ClassInfo info("ICON", &Object::StaticClass());
  return info;
}

QPixmap ICON::ToPixmap(Dimension size) const {
  if (icon_.isNull()) return {};
  return icon_.pixmap(QSize(size.width, size.height));
}

BITMAP::BITMAP(const ResourceId& id) {
  const auto bytes = ReadResource(ResourceKind::Bitmap, id);
  if (!bytes) return;
  const auto images = ReadImages(*bytes);
  if (!images.empty()) image_ = images.front();
}

runtime::ClassInfo& BITMAP::StaticClass() {
  static runtime::ClassInfo info("BITMAP", &Object::StaticClass());
  return info;
}

POINTER::POINTER(int kind) : shape_(kind == kHourglass ? Qt::WaitCursor : Qt::ArrowCursor) {}

POINTER::POINTER(const ResourceId& id) : loaded_(false) {
  const auto bytes = ReadResource(ResourceKind::Cursor, id);
  if (!bytes) return;
  if (ReadCursorFile(*bytes, image_, hotSpot_)) {
    loaded_ = true;
    return;
  }
  const auto images = ReadImages(*bytes);
  if (images.empty()) return;
  image_ = images.front();
  // A picture without hot spot data points at its centre: a 32 x 32 image gives (16, 16).
  hotSpot_ = {image_.width() / 2, image_.height() / 2};
  loaded_ = true;
}

runtime::ClassInfo& POINTER::StaticClass() {
  static runtime::ClassInfo info("POINTER", &Object::StaticClass());
  return info;
}

QCursor POINTER::ToQCursor() const {
  if (!image_.isNull()) return QCursor(QPixmap::fromImage(image_), hotSpot_.x, hotSpot_.y);
  return QCursor(shape_);
}

}  // namespace platform::gui
