#include <gtest/gtest.h>

#include <QImage>

#include "platform/gui/drawing.h"
#include "platform/gui/picture.h"
#include "platform/gui/resource.h"

namespace gui = platform::gui;

TEST(Resource, FoundByNameWithoutCaseInItsOwnModule) {
  using gui::ResourceId;
  using gui::ResourceKind;
  EXPECT_EQ(gui::FindResource(ResourceKind::Icon, ResourceId::Library("ICOTEST")), ":/lib/icons/IcoTest.png");
  EXPECT_EQ(gui::FindResource(ResourceKind::Icon, ResourceId::Library("icotest")), ":/lib/icons/IcoTest.png");
  EXPECT_EQ(gui::FindResource(ResourceKind::Icon, ResourceId::Program("IcoTest")), ":/app/icons/ICOTEST.png");
  // Kinds and modules are apart: no bitmap of that name, no program cursor.
  EXPECT_EQ(gui::FindResource(ResourceKind::Bitmap, ResourceId::Library("IcoTest")), std::nullopt);
  EXPECT_EQ(gui::FindResource(ResourceKind::Cursor, ResourceId::Program("CurTest")), std::nullopt);
  EXPECT_EQ(gui::FindResource(ResourceKind::Icon, ResourceId::Library("IcoTes")), std::nullopt);
  EXPECT_EQ(gui::FindResource(ResourceKind::Icon, ResourceId::Library("")), std::nullopt);
}

TEST(Picture, IconsComeFromTheModuleAsked) {
  const gui::ICON lib(gui::ResourceId::Library("icotest"));
  const gui::ICON app(gui::ResourceId::Program("icotest"));
  ASSERT_TRUE(lib.Loaded());
  ASSERT_TRUE(app.Loaded());
  EXPECT_EQ(lib.Size(), (gui::Dimension{2, 2}));
  EXPECT_EQ(app.Size(), (gui::Dimension{3, 3}));
  EXPECT_EQ(lib.ToPixmap(lib.Size()).toImage().pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(app.ToPixmap(app.Size()).toImage().pixelColor(1, 1), QColor(0, 0, 255));
  EXPECT_TRUE(lib.IsInstanceOf("ICON"));

  const gui::ICON missing(gui::ResourceId::Library("NOSUCHICON"));
  EXPECT_FALSE(missing.Loaded());
  EXPECT_EQ(missing.Size(), (gui::Dimension{0, 0}));
}

TEST(Picture, BitmapsAndPointers) {
  const gui::BITMAP bitmap(gui::ResourceId::Library("BMPTEST"));
  ASSERT_TRUE(bitmap.Loaded());
  EXPECT_EQ(bitmap.Size(), (gui::Dimension{4, 2}));
  EXPECT_EQ(bitmap.ToQImage().pixelColor(3, 1), QColor(0, 255, 0));
  EXPECT_FALSE(gui::BITMAP(gui::ResourceId::Program("BMPTEST")).Loaded());

  const gui::POINTER cursor(gui::ResourceId::Library("curtest"));
  ASSERT_TRUE(cursor.Loaded());
  EXPECT_EQ(cursor.HotSpot(), (gui::Point{1, 2}));
  const QCursor qcursor = cursor.ToQCursor();
  EXPECT_EQ(qcursor.shape(), Qt::BitmapCursor);
  EXPECT_EQ(qcursor.hotSpot(), QPoint(1, 2));
  EXPECT_EQ(qcursor.pixmap().size(), QSize(4, 4));

  EXPECT_FALSE(gui::POINTER(gui::ResourceId::Library("NOSUCHCURSOR")).Loaded());
  EXPECT_EQ(gui::POINTER(gui::ResourceId::Library("NOSUCHCURSOR")).ToQCursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(gui::POINTER(5).ToQCursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(gui::POINTER(6).ToQCursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(gui::POINTER(99).ToQCursor().shape(), Qt::ArrowCursor);
}

TEST(Drawing, FontsMapWindowsFacesToLiberation) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {{"Courier New", "Liberation Mono"},   {"Arial", "Liberation Sans"},
                        {"MS Shell Dlg", "Liberation Sans"},  {"ms sans serif", "Liberation Sans"},
                        {"Times New Roman", "Liberation Serif"}, {"DejaVu Sans", "DejaVu Sans"}};
  for (const Case& c : cases) {
    gui::FONT font(gui::FontFamily::Any, 9, c.face);
    EXPECT_EQ(font.ToQFont().family(), QString(c.family)) << c.face;
    EXPECT_EQ(font.ToQFont().pointSize(), 9);
    EXPECT_EQ(font.FaceName(), c.face);
  }
}

TEST(Drawing, DestroyedFontIsMadeAgainOnDemand) {
  gui::FONT font(gui::FontFamily::Modern, 9, "Courier New");
  font.SetBold(true);
  EXPECT_TRUE(font.ToQFont().bold());
  EXPECT_TRUE(font.HasSystemFont());
  font.Destroy();
  EXPECT_FALSE(font.HasSystemFont());
  EXPECT_EQ(font.ToQFont().family(), QString("Liberation Mono"));
  EXPECT_TRUE(font.ToQFont().bold());
  EXPECT_EQ(font.ToQFont().styleHint(), QFont::Monospace);
}

TEST(Drawing, ColorsAndBrushes) {
  EXPECT_EQ(gui::Color(200, 200, 255).ColorRef(), 0xFFC8C8u);
  EXPECT_EQ(gui::Color(300, -5, 7), gui::Color(255, 0, 7));
  EXPECT_EQ(gui::Color::FromPredefined(gui::Color::kWhite), gui::Color(255, 255, 255));
  EXPECT_EQ(gui::Color::FromPredefined(gui::Color::kRed), gui::Color(255, 0, 0));
  EXPECT_EQ(gui::Color::FromPredefined(42), gui::Color(0, 0, 0));

  gui::BRUSH brush(gui::Color(230, 230, 230));
  EXPECT_EQ(brush.ToQBrush().color(), QColor(230, 230, 230));
  EXPECT_EQ(brush.ToQBrush().style(), Qt::SolidPattern);
  EXPECT_EQ(gui::BRUSH::Hollow()->ToQBrush().style(), Qt::NoBrush);
  EXPECT_TRUE(brush.IsInstanceOf("BRUSH"));
}
