#pragma once
// Points and sizes in the window coordinates of the GUI classes: an origin
// is the lower-left corner of a window, measured from the lower-left corner
// of its owner's canvas, y counting upwards. Qt counts from the upper-left
// corner downwards; the conversion happens only inside the Window class.

namespace platform::gui {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Dimension {
  int width = 0;
  int height = 0;
  friend bool operator==(const Dimension&, const Dimension&) = default;
};

}  // namespace platform::gui
