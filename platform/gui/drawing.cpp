#include "platform/gui/drawing.h"

#include <array>

#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/strings.h"

namespace platform::gui {

Color Color::FromPredefined(int number) {
  static constexpr std::array<Color, 9> kColors = {
      Color(0, 0, 0),       Color(0, 0, 255),   Color(0, 128, 0),     Color(0, 255, 255),
      Color(255, 0, 0),     Color(255, 0, 255), Color(255, 255, 0),   Color(255, 255, 255),
      Color(128, 128, 128),
  };
  if (number < 0 || number >= static_cast<int>(kColors.size())) return Color();
  return kColors[static_cast<std::size_t>(number)];
}

std::shared_ptr<BRUSH> BRUSH::Hollow() {
  return std::shared_ptr<BRUSH>(new BRUSH(Kind::Hollow, Color()));
}

runtime::ClassInfo& BRUSH::StaticClass() {
  static runtime::ClassInfo info("BRUSH", &Object::StaticClass());
  return info;
}

QBrush BRUSH::ToQBrush() const {
  if (kind_ == Kind::Hollow) return QBrush(Qt::NoBrush);
  return QBrush(color_.ToQColor());
}

FONT::FONT(FontFamily family, int pointSize, std::string faceName)
    : family_(family), pointSize_(pointSize), faceName_(std::move(faceName)) {}

runtime::ClassInfo& FONT::StaticClass() {
  static runtime::ClassInfo info =
      runtime::ClassTable("FONT", &Object::StaticClass()).Def<runtime::AnswersNil<&FONT::Destroy>>("DESTROY");
  return info;
}

QString MapFontFace(const std::string& faceName) {
  const std::string upper = runtime::Upper(runtime::AllTrim(faceName));
  if (upper == "ARIAL" || upper == "MS SHELL DLG" || upper == "MS SHELL DLG 2" || upper == "MS SANS SERIF")
    return QStringLiteral("Liberation Sans");
  if (upper == "COURIER NEW") return QStringLiteral("Liberation Mono");
  if (upper == "TIMES NEW ROMAN") return QStringLiteral("Liberation Serif");
  return ToQString(faceName);
}

const QFont& FONT::ToQFont() const {
  if (font_) return *font_;
  QFont font;
  switch (family_) {
    case FontFamily::Modern: font.setStyleHint(QFont::Monospace); break;
    case FontFamily::Roman: font.setStyleHint(QFont::Serif); break;
    case FontFamily::Swiss: font.setStyleHint(QFont::SansSerif); break;
    case FontFamily::Script: font.setStyleHint(QFont::Cursive); break;
    case FontFamily::Decorative: font.setStyleHint(QFont::Decorative); break;
    case FontFamily::Any: break;
  }
  if (!faceName_.empty()) font.setFamily(MapFontFace(faceName_));
  if (pointSize_ > 0) font.setPointSize(pointSize_);
  font.setBold(bold_);
  font.setItalic(italic_);
  font.setUnderline(underline_);
  font.setStrikeOut(strikethru_);
  font_ = font;
  return *font_;
}

}  // namespace platform::gui
