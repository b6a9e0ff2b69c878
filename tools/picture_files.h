#pragma once
// The picture files of the build-time drawing tools: icons and cursors
// (.ico, .cur) and bitmaps (.bmp) with 16 colours of the standard palette,
// uncompressed, and the painting helpers the tools share. Every picture is
// painted with plain shapes in the palette's colours (no antialiasing, no
// fonts), so the files come out the same on every machine.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>

namespace pictures {

// The standard 16-colour palette.
inline constexpr std::array<QRgb, 16> kPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

enum : int { kBlack = 0, kMaroon, kGreen, kOlive, kNavy, kPurple, kTeal, kSilver, kGray, kRed, kLime, kYellow, kBlue,
             kFuchsia, kAqua, kWhite };

inline QColor C(int index) { return QColor(kPalette[static_cast<std::size_t>(index)]); }

class Bytes {
 public:
  void U8(unsigned v) { data_.push_back(static_cast<char>(v & 0xFF)); }
  void U16(unsigned v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Append(const Bytes& other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }
  std::size_t Size() const { return data_.size(); }
  const std::vector<char>& Data() const { return data_; }

 private:
  std::vector<char> data_;
};

// An icon (type 1) or cursor (type 2) file with one 4-bit image; pixels
// with an alpha below 128 are transparent.
Bytes IconFile(const QImage& image, bool cursor, int hotX = 0, int hotY = 0);
// A cursor file with one monochrome image: black and white pixels as
// painted (the nearer of the two), transparent ones show the screen.
Bytes MonochromeCursorFile(const QImage& image, int hotX, int hotY);
// A bitmap file with 4 bits per pixel.
Bytes BitmapFile(const QImage& image);
// Writes the bytes, making the folder; false when that fails.
bool Write(const std::filesystem::path& path, const Bytes& bytes);

// An image of the size painted by `draw` over the fill.
QImage Paint(int width, int height, const std::function<void(QPainter&)>& draw, QColor fill = Qt::transparent);
// Pen off, brush in the colour.
void Fill(QPainter& p, int colour);
// Brush off, pen in the colour and width.
void Stroke(QPainter& p, int colour, int width);

}  // namespace pictures
