/*
 * Wraps the control's QProgressBar. Every position set is clamped into the bar's range, and
 * Advance steps by a unit size.
 */
#include "platform/gui/progress_bar.h"
#include "platform/runtime/binding.h"

#include <algorithm>

#include <QProgressBar>

namespace platform::gui {

ProgressBar::ProgressBar(Window& owner, int id) : Control(owner, id), bar_(WidgetAs<QProgressBar>("Fortschrittsbalken")) {}

ProgressBar::ProgressBar(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "msctls_progress32", std::string(), style),
      bar_(WidgetAs<QProgressBar>("Fortschrittsbalken")) {}

runtime::ClassInfo& ProgressBar::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("PROGRESSBAR", &Control::StaticClass())
                                       .Prop<&ProgressBar::Position, &ProgressBar::SetPosition>("POSITION");
  return info;
}

ProgressBar::Range ProgressBar::GetRange() const { return {bar_->minimum(), bar_->maximum()}; }

void ProgressBar::SetRange(Range range) {
  // The position is read before the range changes and set again afterwards, so it is clamped into
  // the new range. At 80, a range of 0 to 50 leaves it at 50; a swapped range such as {100, 0}
  // becomes 0 to 100.
  const int position = Position();
  bar_->setRange(std::min(range.min, range.max), std::max(range.min, range.max));
  SetPosition(position);
}

int ProgressBar::Position() const {
  // A bar that was never set stands at its minimum.
  return std::clamp(bar_->value(), bar_->minimum(), bar_->maximum());
}

void ProgressBar::SetPosition(int position) { bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum())); }

int ProgressBar::Advance(std::optional<int> increment) {
  // Example: at 95 with unit size 10 in a range of 0 to 100, the sum 105 is clamped to 100.
  SetPosition(Position() + increment.value_or(unitSize_));
  return Position();
}

}  // namespace platform::gui
