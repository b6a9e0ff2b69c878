#pragma once
// Two small window helpers: shifting a rectangle and giving a window the
// frame of a palette window.

#include <cstdint>

class QWidget;

namespace tessaral {

// A window rectangle as the window system keeps it.
struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// Adds the horizontal shift to left and right, the vertical one to top and
// bottom.
void ShiftRect(RECT& rect, std::int32_t horizontal, std::int32_t vertical);

// Gives the window a tool-window frame with a small caption, at the same
// place and size, and brings it to the top. A window that was shown stays
// shown. Only a window changes: a control inside one is left alone.
void SetPaletteCaption(QWidget* window);

}  // namespace tessaral
