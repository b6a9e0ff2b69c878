#pragma once
// A progress bar: a position within a range, 0 to 100 unless set, drawn as
// a filled bar. A position outside the range is taken to its nearest end.
// Binds the control of its owner's template by id, or is created in code at
// an origin (lower-left, y upwards) with a size in pixels; one created in
// code is visible only with WS_VISIBLE in its style.

#include <optional>

#include "platform/gui/control.h"

class QProgressBar;

namespace platform::gui {

class ProgressBar : public Control {
 public:
  ProgressBar(Window& owner, int id);
  ProgressBar(Window& owner, int id, Point origin, Dimension size, StyleBits style = 0);

  static runtime::ClassInfo& StaticClass();  // "PROGRESSBAR"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  struct Range {
    int min = 0;
    int max = 100;
    friend bool operator==(const Range&, const Range&) = default;
  };
  Range GetRange() const;
  // A range given the wrong way round is turned; the position is kept
  // within the new range.
  void SetRange(Range range);
  int Position() const;
  // Sets the position, kept within the range.
  void SetPosition(int position);
  // Moves the position by the increment (the unit size when none is
  // given), kept within the range; returns the new position.
  int Advance(std::optional<int> increment = std::nullopt);
  // The step of Advance: 10 unless set.
  int UnitSize() const { return unitSize_; }
  void SetUnitSize(int size) { unitSize_ = size; }

 private:
  QProgressBar* bar_;
  int unitSize_ = 10;
};

}  // namespace platform::gui
