// The painted backgrounds of the shell's MDI client, checked on rendered
// images: the gradient's rows, the caption, the tiled and the centred
// bitmap, the process-wide state and a bitmap that is gone.
//
// The test resources hold the library bitmap "bmpBackground": 40 x 30
// pixels, the upper-left 20 x 15 red, the rest blue.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "library/shell/shell_background.h"
#include "shell_fixture.h"

using namespace qvtest_shell;
namespace tl = tessaral;

namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);

int Grey(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) << x << "," << y;
  return qRed(p);
}

// Paints into an image of the size with one of the painting functions.
template <class F>
QImage Painted(int width, int height, F paint) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(qRgb(1, 2, 3));
  QPainter painter(&image);
  paint(painter, QRect(0, 0, width, height));
  return image;
}

bool HasPixel(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

// A bitmap of the size in two colours: the left half red, the right blue.
gui::BITMAP Halves(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kBlue);
  QPainter(&image).fillRect(0, 0, width / 2, height, kRed);
  return gui::BITMAP(image);
}

class BackgroundTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    tl::ShellBackground() = tl::ShellBackgroundState();
    shell->SetSize({600, 500});
    shell->Show();
    Pump();
    standard = Render(*shell).pixel(3, 3);
  }
  void TearDown() override {
    tl::ShellBackground() = tl::ShellBackgroundState();
    ShellTest::TearDown();
  }
  static QImage Render(gui::ShellWindow& s) { return s.MdiClient()->grab().toImage(); }

  QRgb standard = 0;
};

}  // namespace

TEST(GradientFill, RowGreysFollowTheHeight) {
  struct Row {
    int row;  // counted from 1
    int grey;
  };
  struct Case {
    int height;
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {500, {{1, 254}, {2, 254}, {3, 254}, {4, 253}, {250, 128}, {500, 0}}},
      {100, {{1, 253}, {2, 250}, {100, 0}}},
      {1, {{1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    const QImage image = Painted(7, c.height, tl::GradientFill);
    for (const Row& r : c.rows) {
      EXPECT_EQ(Grey(image, 0, r.row - 1), r.grey) << "row " << r.row;
      EXPECT_EQ(Grey(image, 6, r.row - 1), r.grey) << "row " << r.row;
    }
  }
  // Nothing to paint without height.
  QImage empty(5, 1, QImage::Format_RGB32);
  empty.fill(qRgb(1, 2, 3));
  {
    QPainter painter(&empty);
    tl::GradientFill(painter, QRect(0, 0, 5, 0));
  }
  EXPECT_EQ(empty.pixel(0, 0), qRgb(1, 2, 3));
}

TEST(CentreBitMap, AtItsSizeInTheMiddleOrStretchedWhenLarger) {
  const gui::BITMAP bitmap = Halves(40, 30);
  const auto centre = [&](QPainter& p, const QRect& r) { tl::CentreBitMap(p, r, bitmap); };

  // 101 x 80: offsets 30 and 25 (halved, rounded down).
  QImage image = Painted(101, 80, centre);
  EXPECT_EQ(image.pixel(30, 25), kRed);
  EXPECT_EQ(image.pixel(69, 54), kBlue);
  EXPECT_EQ(image.pixel(29, 25), qRgb(1, 2, 3));
  EXPECT_EQ(image.pixel(70, 54), qRgb(1, 2, 3));
  EXPECT_EQ(image.pixel(69, 55), qRgb(1, 2, 3));

  // Wider than the area (and lower): stretched over all of it.
  image = Painted(30, 60, centre);
  EXPECT_EQ(image.pixel(0, 0), kRed);
  EXPECT_EQ(image.pixel(0, 59), kRed);
  EXPECT_EQ(image.pixel(29, 59), kBlue);
  EXPECT_EQ(image.pixel(14, 30), kRed);  // the left half of the area: the ratio is not kept
  EXPECT_EQ(image.pixel(16, 30), kBlue);

  // As large as the area: drawn in place.
  image = Painted(40, 30, centre);
  EXPECT_EQ(image.pixel(0, 0), kRed);
  EXPECT_EQ(image.pixel(39, 29), kBlue);
}

TEST(DrawShellBitMap, TilesFromTheTopLeftCorner) {
  const gui::BITMAP bitmap = Halves(10, 8);
  const QImage image = Painted(25, 17, [&](QPainter& p, const QRect& r) { tl::DrawShellBitMap(p, r, bitmap); });
  struct Pixel {
    int x, y;
    QRgb colour;
  };
  for (const Pixel& p : {Pixel{0, 0, kRed}, Pixel{5, 0, kBlue}, Pixel{10, 0, kRed}, Pixel{24, 16, kRed},
                         Pixel{19, 9, kBlue}, Pixel{20, 16, kRed}})
    EXPECT_EQ(image.pixel(p.x, p.y), p.colour) << p.x << "," << p.y;

  // A bitmap without a size tiles nothing.
  const gui::BITMAP none{QImage()};
  const QImage untouched = Painted(5, 5, [&](QPainter& p, const QRect& r) { tl::DrawShellBitMap(p, r, none); });
  EXPECT_EQ(untouched.pixel(2, 2), qRgb(1, 2, 3));
}

TEST(PEDrawText, AWhiteCaptionWithABlackShadowOnlyForAText) {
  const auto text = [](const std::string& t) {
    return Painted(500, 200, [&](QPainter& p, const QRect& r) {
      p.fillRect(r, qRgb(128, 128, 128));
      tl::PEDrawText(p, r, t);
    });
  };
  const QImage drawn = text("Gradient Fill");
  EXPECT_TRUE(HasPixel(drawn, qRgb(255, 255, 255)));
  EXPECT_TRUE(HasPixel(drawn, qRgb(0, 0, 0)));
  // A single line in the middle: the top and bottom rows stay free.
  for (int x = 0; x < 500; ++x) {
    EXPECT_EQ(drawn.pixel(x, 0), qRgb(128, 128, 128));
    EXPECT_EQ(drawn.pixel(x, 199), qRgb(128, 128, 128));
  }
  const QImage empty = text("");
  EXPECT_FALSE(HasPixel(empty, qRgb(255, 255, 255)));
}

TEST_F(BackgroundTest, TheStandardBackgroundUntilAModeIsSwitchedOn) {
  EXPECT_EQ(shell->GetClientBackground(), nullptr);
  EXPECT_EQ(shell->BackgroundBitmap(), nullptr);
  EXPECT_EQ(tl::ShellBackground().NBACKMODE_, 0);
}

TEST_F(BackgroundTest, GradientWithCaptionFollowsTheClientsHeight) {
  shell->ShellWithGradient();
  EXPECT_EQ(tl::ShellBackground().PBACKTEXT_, "Gradient Fill");
  EXPECT_EQ(tl::ShellBackground().NBACKMODE_, 1);
  QImage image = Render(*shell);
  const int h = image.height();
  ASSERT_GE(h, 128);
  EXPECT_EQ(Grey(image, 2, 0), 254);
  EXPECT_EQ(Grey(image, 2, h - 1), 0);
  EXPECT_TRUE(HasPixel(image, qRgb(255, 255, 255)));  // the caption; the gradient never reaches 255

  // Resizing: the gradient runs over the new height.
  shell->SetSize({600, 300});
  Pump();
  image = Render(*shell);
  ASSERT_LT(image.height(), h);
  EXPECT_EQ(Grey(image, 2, image.height() - 1), 0);
  const int row = image.height() / 2;  // row + 1 counted from 1
  EXPECT_EQ(Grey(image, 2, row), 255 - std::max(1, (row + 1) * 255 / image.height()));

  // An empty caption: the gradient alone.
  shell->send("SHELLWITHGRADIENT", {rt::Value("")});
  EXPECT_FALSE(HasPixel(Render(*shell), qRgb(255, 255, 255)));
}

TEST_F(BackgroundTest, TexturedBitmapTilesTheLibrarysBitmapUnderTheCaption) {
  shell->ShellWithTexturedBitmap("Akten");
  ASSERT_NE(shell->BackgroundBitmap(), nullptr);
  ASSERT_TRUE(shell->BackgroundBitmap()->Loaded());
  EXPECT_EQ(tl::ShellBackground().NBACKMODE_, 2);
  EXPECT_EQ(tl::ShellBackground().PBACKTEXT_, "Akten");
  const QImage image = Render(*shell);
  EXPECT_EQ(image.pixel(0, 0), kRed);
  EXPECT_EQ(image.pixel(25, 5), kBlue);
  EXPECT_EQ(image.pixel(45, 5), kRed);   // the second tile
  EXPECT_EQ(image.pixel(5, 35), kRed);   // the second row
  EXPECT_EQ(image.pixel(5, 50), kBlue);
  EXPECT_TRUE(HasPixel(image, qRgb(255, 255, 255)));
}

TEST_F(BackgroundTest, CentredBitmapStandsOnTheStandardBackground) {
  shell->send("SHELLWITHCENTREDBITMAP");
  EXPECT_EQ(tl::ShellBackground().NBACKMODE_, 3);
  const QImage image = Render(*shell);
  const int x = (image.width() - 40) / 2;
  const int y = (image.height() - 30) / 2;
  EXPECT_EQ(image.pixel(x, y), kRed);
  EXPECT_EQ(image.pixel(x + 39, y + 29), kBlue);
  EXPECT_EQ(image.pixel(x - 1, y), standard);
  EXPECT_EQ(image.pixel(3, 3), standard);
  EXPECT_FALSE(HasPixel(image, qRgb(255, 255, 255)));  // no caption in this mode
}

TEST_F(BackgroundTest, TheModeIsOneForAllShellsAndAGoneBitmapLeavesTheStandardBackground) {
  auto second = std::make_shared<tl::winShellAbstract>(app.get());
  second->SetSize({600, 500});
  second->Show();
  Pump();

  shell->ShellWithTexturedBitmap("Erste");
  second->ShellWithGradient("Zweite");
  // The first shell paints the second's mode at its next painting.
  const QImage first = Render(*shell);
  EXPECT_EQ(Grey(first, 2, first.height() - 1), 0);

  // The second shell loads the bitmap and goes; the first shell's tiles
  // had the second's bitmap: the standard background shows, with the
  // caption over it.
  second->ShellWithTexturedBitmap("Zweite");
  EXPECT_EQ(Render(*shell).pixel(0, 0), kRed);
  EXPECT_TRUE(second->EndWindow());
  Pump();
  const QImage after = Render(*shell);
  EXPECT_EQ(after.pixel(0, 0), standard);
  EXPECT_TRUE(HasPixel(after, qRgb(255, 255, 255)));
  EXPECT_EQ(app->quits, 1);
}
