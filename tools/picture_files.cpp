/*
 * Turns QImages into the bytes of icon, cursor and bitmap files, and writes those bytes to disk.
 * Every multi-byte field goes out little-endian through Bytes. Each colour is mapped to the
 * nearest of the 16 palette colours, and rows are written bottom row first, each padded to 4
 * bytes. Icons and cursors add a 1-bit transparency mask after the colour rows, and their info
 * header states twice the height to cover both parts. Each file function builds its body first, so
 * the header in front can state the body's size.
 */
#include "tools/picture_files.h"

#include <fstream>

namespace pictures {

namespace {

// The palette index of a painted pixel (every pixel is painted in a palette
// colour; the nearest one is taken all the same).
int IndexOf(QRgb pixel) {
  int best = 0;
  // The start value is above the largest possible squared distance (3 × 255² = 195075), so palette
  // entry 0 always wins the first test; the strict < keeps the lower index on a tie.
  int bestDistance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const QRgb p = kPalette[static_cast<std::size_t>(i)];
    const int dr = qRed(p) - qRed(pixel), dg = qGreen(p) - qGreen(pixel), db = qBlue(p) - qBlue(pixel);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void Palette(Bytes& out) {
  for (QRgb rgb : kPalette) {
    out.U8(static_cast<unsigned>(qBlue(rgb)));
    out.U8(static_cast<unsigned>(qGreen(rgb)));
    out.U8(static_cast<unsigned>(qRed(rgb)));
    out.U8(0);
  }
}

// The 4-bit pixel rows, bottom row first, each padded to 4 bytes.
void Pixels4(Bytes& out, const QImage& image) {
  // Bits per row are rounded up to a whole 32-bit word: width 5 gives 20 bits, which is 4 bytes;
  // width 32 gives 128 bits, which is 16 bytes.
  const int rowBytes = ((image.width() * 4 + 31) / 32) * 4;
  for (int y = image.height() - 1; y >= 0; --y) {
    std::vector<unsigned> row(static_cast<std::size_t>(rowBytes), 0);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // A transparent pixel takes index 0 (black); in an icon the mask hides it, but in a bitmap
      // it stays black.
      const unsigned index = qAlpha(pixel) < 128 ? 0u : static_cast<unsigned>(IndexOf(pixel));
      // Two pixels share a byte, the even x in the high nibble: x = 3 with index 9 gives row[1] |=
      // 9.
      row[static_cast<std::size_t>(x / 2)] |= (x % 2 == 0) ? index << 4 : index;
    }
    for (unsigned b : row) out.U8(b);
  }
}

// The transparency mask of an icon: 1 where the picture is transparent.
void Mask(Bytes& out, const QImage& image) {
  // One bit per pixel, padded the same way: width 16 gives 4 bytes.
  const int rowBytes = ((image.width() + 31) / 32) * 4;
  for (int y = image.height() - 1; y >= 0; --y) {
    std::vector<unsigned> row(static_cast<std::size_t>(rowBytes), 0);
    // The leftmost pixel is bit 7: x = 10 sets 0x20 in row[1].
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) < 128) row[static_cast<std::size_t>(x / 8)] |= 0x80u >> (x % 8);
    for (unsigned b : row) out.U8(b);
  }
}

// Writes the 40-byte info header; a caller with a mask passes the doubled height.
void InfoHeader(Bytes& out, int width, int height, std::uint32_t imageSize) {
  out.U32(40);
  out.U32(static_cast<std::uint32_t>(width));
  out.U32(static_cast<std::uint32_t>(height));
  out.U16(1);   // planes
  out.U16(4);   // bits per pixel
  out.U32(0);   // uncompressed
  out.U32(imageSize);
  out.U32(0);
  out.U32(0);
  out.U32(16);  // colours used
  out.U32(0);
}

}  // namespace

Bytes IconFile(const QImage& image, bool cursor, int hotX, int hotY) {
  Bytes pixels;
  Pixels4(pixels, image);
  Bytes mask;
  Mask(mask, image);
  Bytes body;
  // The height is doubled because the image data holds the colour rows and then the mask rows.
  InfoHeader(body, image.width(), image.height() * 2, static_cast<std::uint32_t>(pixels.Size() + mask.Size()));
  Palette(body);
  body.Append(pixels);
  body.Append(mask);

  Bytes file;
  file.U16(0);
  // The type is 1 for an icon and 2 for a cursor.
  file.U16(cursor ? 2 : 1);
  file.U16(1);
  // Only the low 8 bits of the width and height are stored.
  file.U8(static_cast<unsigned>(image.width()));
  file.U8(static_cast<unsigned>(image.height()));
  file.U8(16);
  file.U8(0);
  file.U16(cursor ? static_cast<unsigned>(hotX) : 1);  // planes, or the hot spot's x
  file.U16(cursor ? static_cast<unsigned>(hotY) : 4);  // bits, or the hot spot's y
  file.U32(static_cast<std::uint32_t>(body.Size()));
  // The image data starts at 22: the 6-byte header plus one 16-byte directory entry.
  file.U32(6 + 16);
  file.Append(body);
  return file;
}

Bytes MonochromeCursorFile(const QImage& image, int hotX, int hotY) {
  // The colour plane (XOR) with black and white, then the mask (AND).
  const int rowBytes = ((image.width() + 31) / 32) * 4;
  Bytes colours;
  for (int y = image.height() - 1; y >= 0; --y) {
    std::vector<unsigned> row(static_cast<std::size_t>(rowBytes), 0);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // Only opaque light pixels get a 1 (white); everything else is 0 (black), and transparent
      // pixels also have their mask bit set, so the screen shows through.
      if (qAlpha(pixel) >= 128 && qGray(pixel) >= 128) row[static_cast<std::size_t>(x / 8)] |= 0x80u >> (x % 8);
    }
    for (unsigned b : row) colours.U8(b);
  }
  Bytes mask;
  Mask(mask, image);
  Bytes body;
  body.U32(40);
  body.U32(static_cast<std::uint32_t>(image.width()));
  body.U32(static_cast<std::uint32_t>(image.height() * 2));
  body.U16(1);
  body.U16(1);  // bits per pixel
  body.U32(0);
  body.U32(static_cast<std::uint32_t>(colours.Size() + mask.Size()));
  body.U32(0);
  body.U32(0);
  // Two colours are used, matching the black and white entries written below.
  body.U32(2);
  body.U32(0);
  for (QRgb rgb : {qRgb(0, 0, 0), qRgb(255, 255, 255)}) {
    body.U8(static_cast<unsigned>(qBlue(rgb)));
    body.U8(static_cast<unsigned>(qGreen(rgb)));
    body.U8(static_cast<unsigned>(qRed(rgb)));
    body.U8(0);
  }
  body.Append(colours);
  body.Append(mask);

  Bytes file;
  file.U16(0);
  file.U16(2);
  file.U16(1);
  file.U8(static_cast<unsigned>(image.width()));
  file.U8(static_cast<unsigned>(image.height()));
  file.U8(2);
  file.U8(0);
  file.U16(static_cast<unsigned>(hotX));
  file.U16(static_cast<unsigned>(hotY));
  file.U32(static_cast<std::uint32_t>(body.Size()));
  file.U32(6 + 16);
  file.Append(body);
  return file;
}

Bytes BitmapFile(const QImage& image) {
  Bytes pixels;
  Pixels4(pixels, image);
  // The pixels start at 118: the 14-byte file header, the 40-byte info header and 16 four-byte
  // palette entries.
  constexpr std::uint32_t kOffset = 14 + 40 + 16 * 4;
  Bytes file;
  file.U8('B');
  file.U8('M');
  file.U32(kOffset + static_cast<std::uint32_t>(pixels.Size()));
  file.U32(0);
  file.U32(kOffset);
  InfoHeader(file, image.width(), image.height(), static_cast<std::uint32_t>(pixels.Size()));
  Palette(file);
  file.Append(pixels);
  return file;
}

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
  // This overload throws if the folders cannot be made, rather than returning false.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.Data().data(), static_cast<std::streamsize>(bytes.Size()));
  // Reports the stream state after the write, so an open or write failure gives false.
  return static_cast<bool>(out);
}

QImage Paint(int width, int height, const std::function<void(QPainter&)>& draw, QColor fill) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(fill);
  QPainter painter(&image);
  // With antialiasing off, edges keep exact palette colours instead of blends.
  painter.setRenderHint(QPainter::Antialiasing, false);
  draw(painter);
  // Finishes painting before the image is returned.
  painter.end();
  return image;
}

void Fill(QPainter& p, int colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(C(colour));
}

void Stroke(QPainter& p, int colour, int width) {
  // Square caps and miter joins keep the line ends and corners square.
  p.setPen(QPen(C(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
}

}  // namespace pictures
