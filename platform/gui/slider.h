#pragma once
// Sliders (track bars): a thumb on a range of whole numbers, 0 to 100 unless
// set. The user's moves reach the owner as WM_HSCROLL / WM_VSCROLL
// (HorizontalSlide / VerticalSlide, event.h); positions set in code report
// nothing. Each binds the control of its owner's template by id, or is
// created in code at an origin (lower-left, y upwards) with a size in
// pixels; one created in code is visible only with WS_VISIBLE in its style.

#include "platform/gui/control.h"

class QSlider;

namespace platform::gui {

class Slider : public Control {
 public:
  static runtime::ClassInfo& StaticClass();  // "SLIDER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  struct Range {
    int min = 0;
    int max = 100;
    friend bool operator==(const Range&, const Range&) = default;
  };
  Range GetRange() const;
  // A range given the wrong way round is turned.
  void SetRange(Range range);
  // The thumb's position, kept within the range.
  int ThumbPosition() const;
  void SetThumbPosition(int position);
  // The step of Page Up / Page Down and of a click beside the thumb.
  int PageSize() const;
  void SetPageSize(int size);
  // The step of the arrow keys.
  int LineSize() const;
  void SetLineSize(int size);

 protected:
  Slider(Window& owner, int id);
  Slider(Window& owner, int id, Point origin, Dimension size, StyleBits style);
  QSlider* SliderWidget() const;
};

class HorizontalSlider : public Slider {
 public:
  HorizontalSlider(Window& owner, int id);
  HorizontalSlider(Window& owner, int id, Point origin, Dimension size,
                   StyleBits style = WS_TABSTOP | TBS_AUTOTICKS);

  static runtime::ClassInfo& StaticClass();  // "HORIZONTALSLIDER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }
};

class VerticalSlider : public Slider {
 public:
  VerticalSlider(Window& owner, int id);
  VerticalSlider(Window& owner, int id, Point origin, Dimension size,
                 StyleBits style = WS_TABSTOP | TBS_AUTOTICKS | TBS_VERT);

  static runtime::ClassInfo& StaticClass();  // "VERTICALSLIDER"
  runtime::ClassInfo& Class() const override { return StaticClass(); }
};

}  // namespace platform::gui
