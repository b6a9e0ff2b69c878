#include "platform/gui/tab_area.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>

namespace platform::gui {

TabArea::TabArea(bool bottom, QWidget* parent) : QWidget(parent), bar_(new QTabBar(this)), bottom_(bottom) {
  bar_->setShape(bottom ? QTabBar::RoundedSouth : QTabBar::RoundedNorth);
  bar_->setExpanding(false);
  bar_->setDrawBase(false);
  setFocusProxy(bar_);
  // The window system's tab control does not turn its tabs with the mouse
  // wheel.
  bar_->installEventFilter(this);
  Layout();
}

bool TabArea::eventFilter(QObject* watched, QEvent* event) {
  return watched == bar_ && event->type() == QEvent::Wheel;
}

QRect TabArea::DisplayRect() const {
  const int barHeight = bar_->sizeHint().height();
  QRect area = rect();
  if (bottom_) {
    area.setBottom(area.bottom() - barHeight);
  } else {
    area.setTop(area.top() + barHeight);
  }
  // Inside the frame.
  return area.adjusted(2, 2, -2, -2);
}

void TabArea::Layout() {
  const int barHeight = bar_->sizeHint().height();
  bar_->setGeometry(0, bottom_ ? height() - barHeight : 0, width(), barHeight);
}

void TabArea::resizeEvent(QResizeEvent*) {
  Layout();
  if (onResize_) onResize_();
}

void TabArea::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  frame.rect = DisplayRect().adjusted(-2, -2, 2, 2);
  frame.shape = bar_->shape();
  frame.tabBarSize = bar_->sizeHint();
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}

}  // namespace platform::gui
