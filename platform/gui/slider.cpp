#include "platform/gui/slider.h"
#include "platform/runtime/binding.h"

#include <algorithm>

#include <QSlider>

namespace platform::gui {

runtime::ClassInfo& Slider::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("SLIDER", &Control::StaticClass())
                                       .Prop<&Slider::ThumbPosition, &Slider::SetThumbPosition>("THUMBPOSITION");
  return info;
}

Slider::Slider(Window& owner, int id) : Control(owner, id) { SliderWidget(); }

Slider::Slider(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "msctls_trackbar32", std::string(), style) {
  SliderWidget();
}

QSlider* Slider::SliderWidget() const { return WidgetAs<QSlider>("Schieberegler"); }

Slider::Range Slider::GetRange() const { return {SliderWidget()->minimum(), SliderWidget()->maximum()}; }

void Slider::SetRange(Range range) { SliderWidget()->setRange(std::min(range.min, range.max), std::max(range.min, range.max)); }

int Slider::ThumbPosition() const { return SliderWidget()->value(); }
void Slider::SetThumbPosition(int position) { SliderWidget()->setValue(position); }
int Slider::PageSize() const { return SliderWidget()->pageStep(); }
void Slider::SetPageSize(int size) { SliderWidget()->setPageStep(std::max(size, 1)); }
int Slider::LineSize() const { return SliderWidget()->singleStep(); }
void Slider::SetLineSize(int size) { SliderWidget()->setSingleStep(std::max(size, 1)); }

HorizontalSlider::HorizontalSlider(Window& owner, int id) : Slider(owner, id) {}

HorizontalSlider::HorizontalSlider(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Slider(owner, id, origin, size, style & ~TBS_VERT) {}

runtime::ClassInfo& HorizontalSlider::StaticClass() {
  static runtime::ClassInfo info("HORIZONTALSLIDER", &Slider::StaticClass());
  return info;
}

VerticalSlider::VerticalSlider(Window& owner, int id) : Slider(owner, id) {}

VerticalSlider::VerticalSlider(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Slider(owner, id, origin, size, style | TBS_VERT) {}

runtime::ClassInfo& VerticalSlider::StaticClass() {
  static runtime::ClassInfo info("VERTICALSLIDER", &Slider::StaticClass());
  return info;
}

}  // namespace platform::gui
