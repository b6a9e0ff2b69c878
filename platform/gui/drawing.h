#pragma once
// Drawing objects: colours, brushes and fonts. Brushes and fonts are
// objects of the run time, so that they can be filed in the global registry
// and passed by name; windows take them typed.
//
// Fonts keep the Windows face names the forms were designed with; the Qt
// font behind a FONT maps them to metric-compatible Liberation fonts:
// "Arial", "MS Shell Dlg" and "MS Sans Serif" to Liberation Sans,
// "Courier New" to Liberation Mono, "Times New Roman" to Liberation Serif.

#include <cstdint>
#include <optional>
#include <string>

#include <QBrush>
#include <QColor>
#include <QFont>

#include "platform/runtime/object.h"

namespace platform::gui {

class Color {
 public:
  // The predefined colours, by the numbers the code passes.
  enum Predefined : int {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kYellow = 6,
    kWhite = 7,  // the brush of unfocused and read-only edits
    kGray = 8,
  };

  constexpr Color() = default;
  constexpr Color(int red, int green, int blue)
      : red_(Clamp(red)), green_(Clamp(green)), blue_(Clamp(blue)) {}
  // One of the predefined colours; an unknown number gives black.
  static Color FromPredefined(int number);

  int Red() const { return red_; }
  int Green() const { return green_; }
  int Blue() const { return blue_; }
  // The Windows COLORREF form: red | green << 8 | blue << 16.
  std::uint32_t ColorRef() const {
    return static_cast<std::uint32_t>(red_) | static_cast<std::uint32_t>(green_) << 8 |
           static_cast<std::uint32_t>(blue_) << 16;
  }
  QColor ToQColor() const { return QColor(red_, green_, blue_); }

  friend bool operator==(const Color&, const Color&) = default;

 private:
  static constexpr std::uint8_t Clamp(int v) {
    return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  std::uint8_t red_ = 0, green_ = 0, blue_ = 0;
};

class BRUSH : public runtime::Object {
 public:
  enum class Kind { Solid, Hollow };

  explicit BRUSH(Color color) : kind_(Kind::Solid), color_(color) {}
  // A brush that paints nothing (the window's own background shows).
  static std::shared_ptr<BRUSH> Hollow();

  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  Kind GetKind() const { return kind_; }
  Color GetColor() const { return color_; }
  QBrush ToQBrush() const;

 private:
  BRUSH(Kind kind, Color color) : kind_(kind), color_(color) {}
  Kind kind_;
  Color color_;
};

// Font families of the platform: a hint for faces the system lacks.
enum class FontFamily { Any = 0, Decorative, Modern, Roman, Script, Swiss };

class FONT : public runtime::Object {
 public:
  FONT(FontFamily family, int pointSize, std::string faceName = {});

  static runtime::ClassInfo& StaticClass();
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  FontFamily Family() const { return family_; }
  int PointSize() const { return pointSize_; }
  // The face name as given (Windows-1252), e.g. "Courier New".
  const std::string& FaceName() const { return faceName_; }

  bool Bold() const { return bold_; }
  void SetBold(bool on) { bold_ = on; Destroy(); }
  bool Italic() const { return italic_; }
  void SetItalic(bool on) { italic_ = on; Destroy(); }
  bool Underline() const { return underline_; }
  void SetUnderline(bool on) { underline_ = on; Destroy(); }
  bool Strikethru() const { return strikethru_; }
  void SetStrikethru(bool on) { strikethru_ = on; Destroy(); }

  // Frees the system font; the next ToQFont makes it again.
  void Destroy() { font_.reset(); }
  bool HasSystemFont() const { return font_.has_value(); }
  const QFont& ToQFont() const;

 private:
  FontFamily family_;
  int pointSize_;
  std::string faceName_;
  bool bold_ = false, italic_ = false, underline_ = false, strikethru_ = false;
  mutable std::optional<QFont> font_;
};

// The Qt family that stands in for a Windows face name (case-insensitive);
// other names are returned unchanged.
QString MapFontFace(const std::string& faceName);

}  // namespace platform::gui
