/*
 * Checks two window helpers: ShiftRect moves a rectangle, and SetPaletteCaption gives a top-level
 * Qt widget the tool-window flag without moving it or changing whether it is shown.
 */
#include "library/util/window_helpers.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace tl = tessaral;

namespace {

TEST(ShiftRect, MovesEverySideByItsShift) {
  tl::RECT rect{0, 0, 100, 50};
  // Each side moves by its shift: left 0+10=10, right 100+10=110, top 0-5=-5, bottom 50-5=45.
  tl::ShiftRect(rect, 10, -5);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, -5);
  EXPECT_EQ(rect.right, 110);
  EXPECT_EQ(rect.bottom, 45);
}

TEST(SetPaletteCaption, ToolFrameAtTheSamePlace) {
  QWidget window;
  window.setGeometry(40, 60, 200, 120);
  window.show();
  const QRect before = window.geometry();
  tl::SetPaletteCaption(&window);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.geometry(), before);

  QWidget hidden;
  tl::SetPaletteCaption(&hidden);
  EXPECT_TRUE(hidden.windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(hidden.isVisible());
  tl::SetPaletteCaption(nullptr);

  QWidget* child = new QWidget(&window);
  // A child widget is not turned into a window.
  tl::SetPaletteCaption(child);
  EXPECT_FALSE(child->isWindow());
}

}  // namespace
