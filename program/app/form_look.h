#pragma once
// The look the program's own dialogs share: their Arial fonts and the blue
// of their titles.

#include <memory>

#include "platform/gui/drawing.h"

namespace quorvell {

inline constexpr platform::gui::Color kTitleBlue(0, 0, 255);

// Arial in the size, bold or not.
inline std::shared_ptr<platform::gui::FONT> ArialFont(int points, bool bold) {
  auto font = std::make_shared<platform::gui::FONT>(platform::gui::FontFamily::Swiss, points, "Arial");
  font->SetBold(bold);
  return font;
}

}  // namespace quorvell
