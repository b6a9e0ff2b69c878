// The library's pictures (their sizes, colour depth, the pointer's hot
// spot, the library's module winning over the program's) and a library
// dialog as it renders with its German texts.

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "library/dialogs/library_resources.h"
#include "library/dialogs/standard_controls.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/resource.h"
#include "platform/runtime/text.h"
#include "tests/library/dialogs/dialogs_fixture.h"

using namespace qvtest_dialogs;

namespace {

unsigned Word(const QByteArray& b, int at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

QByteArray LibraryBytes(gui::ResourceKind kind, const char* name) {
  return gui::ReadResource(kind, gui::ResourceId::Library(name)).value_or(QByteArray());
}

// An icon or cursor file: {type, image count, width, height, bits per pixel
// of the image's own header}.
std::array<unsigned, 5> IconFacts(const QByteArray& b) {
  if (b.size() < 22 + 40) return {};
  const int image = static_cast<int>(Word(b, 18) | Word(b, 20) << 16);
  return {Word(b, 2), Word(b, 4), static_cast<unsigned char>(b[6]), static_cast<unsigned char>(b[7]),
          Word(b, image + 14)};
}

}  // namespace

TEST(LibraryPictures, IconsAre32By32With16Colours) {
  const std::vector<std::pair<const char*, std::shared_ptr<gui::ICON>>> icons = {
      {"ICOQV1", std::make_shared<tessaral::ICOQV1>()},
      {"ICOQV2", std::make_shared<tessaral::ICOQV2>()},
      {"ICOINFORMATION", std::make_shared<tessaral::ICOINFORMATION>()},
      {"ICOQUESTIONMARK", std::make_shared<tessaral::ICOQUESTIONMARK>()},
      {"ICOSTOP", std::make_shared<tessaral::ICOSTOP>()},
  };
  std::vector<QImage> images;
  for (const auto& [name, icon] : icons) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(icon->Loaded());
    EXPECT_EQ(icon->Size(), (gui::Dimension{32, 32}));
    EXPECT_EQ(icon->ClassName(), rt::Symbol(name));
    EXPECT_TRUE(icon->IsInstanceOf("ICON"));
    EXPECT_EQ(IconFacts(LibraryBytes(gui::ResourceKind::Icon, name)), (std::array<unsigned, 5>{1, 1, 32, 32, 4}));
    images.push_back(icon->ToPixmap({32, 32}).toImage());
  }
  // Five different pictures, each with transparent corners around it.
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(qAlpha(images[i].pixel(0, 31)), 0) << icons[i].first;
    for (std::size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
  }
}

TEST(LibraryPictures, ThePhrasePointerHasItsHotSpotAt15And15) {
  tessaral::CURFLOSKEL pointer;
  ASSERT_TRUE(pointer.Loaded());
  EXPECT_EQ(pointer.HotSpot(), (gui::Point{15, 15}));
  const QCursor cursor = pointer.ToQCursor();
  EXPECT_EQ(cursor.hotSpot(), QPoint(15, 15));
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
  const QByteArray file = LibraryBytes(gui::ResourceKind::Cursor, "CURFLOSKEL");
  EXPECT_EQ(IconFacts(file), (std::array<unsigned, 5>{2, 1, 32, 32, 4}));
  EXPECT_EQ(Word(file, 10), 15u);  // the hot spot in the file's directory
  EXPECT_EQ(Word(file, 12), 15u);

  // The library carries no sort pointer: the arrow stands in.
  tessaral::CURLIVSORT sort;
  EXPECT_FALSE(sort.Loaded());
  EXPECT_EQ(sort.ToQCursor().shape(), Qt::ArrowCursor);
}

TEST(LibraryPictures, TheToolBarStripHoldsRoomFor132ImagesOf16By16) {
  tessaral::BMPTOOLBAR strip;
  ASSERT_TRUE(strip.Loaded());
  EXPECT_EQ(strip.Size(), (gui::Dimension{2112, 16}));
  EXPECT_EQ(strip.Size().width / 16, 132);
  const QByteArray file = LibraryBytes(gui::ResourceKind::Bitmap, "BMPTOOLBAR");
  ASSERT_GE(file.size(), 54);
  EXPECT_EQ(file.left(2), QByteArray("BM"));
  EXPECT_EQ(Word(file, 28), 4u);  // bits per pixel
  EXPECT_EQ(Word(file, 30), 0u);  // uncompressed
  EXPECT_EQ(file.size(), 14 + 40 + 16 * 4 + 2112 * 16 / 2);
}

TEST(LibraryPictures, TheLibrarysIconWinsOverAProgramIconOfTheSameName) {
  // The program (this test) has an icon ICOQUESTIONMARK of its own: green.
  const gui::ICON program(gui::ResourceId::Program("ICOQUESTIONMARK"));
  ASSERT_TRUE(program.Loaded());
  const QImage programImage = program.ToPixmap({32, 32}).toImage();
  ASSERT_EQ(programImage.pixelColor(16, 16), QColor(0, 255, 0));

  tessaral::ICOQUESTIONMARK library;
  const QImage libraryImage = library.ToPixmap({32, 32}).toImage();
  EXPECT_NE(libraryImage.pixelColor(16, 16), QColor(0, 255, 0));
  const QImage fromFile =
      QImage::fromData(LibraryBytes(gui::ResourceKind::Icon, "ICOQUESTIONMARK"), "ico").convertToFormat(libraryImage.format());
  EXPECT_EQ(libraryImage, fromFile);

  // A library dialog's icon control shows the library's icon too.
  TestDialog dialog;
  auto* label = qobject_cast<QLabel*>(dialog.TemplateWidget(107));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->pixmap().toImage().convertToFormat(libraryImage.format()), libraryImage);
  dialog.Destroy();
}

TEST(LibraryPictures, TheClassesAreMadeByName) {
  tessaral::RegisterLibraryClasses();
  for (const char* name : {"icoQv1", "ICOQV2", "IcoInformation", "ICOQUESTIONMARK", "icostop", "CurFloskel",
                           "CURLIVSORT", "bmpToolbar"}) {
    auto object = rt::ClassRegistry::Create(name);
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->ClassName(), rt::Symbol(name));
  }
  EXPECT_TRUE(rt::ClassRegistry::Create("ICOSTOP")->IsInstanceOf("ICON"));
  EXPECT_TRUE(rt::ClassRegistry::Create("CURFLOSKEL")->IsInstanceOf("POINTER"));
  EXPECT_TRUE(rt::ClassRegistry::Create("BMPTOOLBAR")->IsInstanceOf("BITMAP"));
}

namespace {

// A label drawn alone with the given text, in everything else like the
// model: what the model must look like when it shows that text.
QImage RenderLike(const QLabel& model, const QString& text) {
  QLabel label;
  label.setFont(model.font());
  label.setPalette(model.palette());
  label.setAutoFillBackground(model.autoFillBackground());
  label.setAlignment(model.alignment());
  label.setWordWrap(model.wordWrap());
  label.setTextFormat(model.textFormat());
  label.setText(text);
  label.resize(model.size());
  return label.grab().toImage();
}

bool HasInk(const QImage& image, QColor ground) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != ground) return true;
  return false;
}

}  // namespace

using LibraryDialog = LibraryStarted;

TEST_F(LibraryDialog, AnOffscreenGrabShowsItsGermanTexts) {
  auto dialog = std::make_shared<TestDialog>();
  auto text = std::make_shared<tessaral::txtStandard>(*dialog, 100);
  auto check = std::make_shared<tessaral::chkStandard>(*dialog, 102);
  dialog->Show();
  Pump();

  // The texts reach Qt as the characters they are.
  EXPECT_EQ(dialog->Handle()->windowTitle(), QStringLiteral("Pr\u00fcfung f\u00fcr \u00c4nderungen"));
  auto* label = qobject_cast<QLabel*>(text->Handle());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Gr\u00f6\u00dfe der \u00dcbersicht:"));
  EXPECT_EQ(text->Caption(), "Größe der Übersicht:"_a);
  EXPECT_EQ(qobject_cast<QAbstractButton*>(check->Handle())->text(), QStringLiteral("\u00c4nderungen &\u00fcbernehmen"));

  // The grab of the dialog holds the label as Qt draws that text, umlauts
  // and ß included: its pixels equal a rendering of the expected text and
  // differ from renderings with the umlauts replaced or mangled.
  const QImage grab = dialog->Handle()->grab().toImage();
  ASSERT_FALSE(grab.isNull());
  const QImage shown = grab.copy(label->geometry()).convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(HasInk(shown, QColor(230, 230, 230)));
  EXPECT_EQ(shown, RenderLike(*label, QStringLiteral("Gr\u00f6\u00dfe der \u00dcbersicht:")).convertToFormat(QImage::Format_RGB32));
  for (const QString& wrong : {QStringLiteral("Groesse der Uebersicht:"), QStringLiteral("Gr??e der ?bersicht:"),
                               QStringLiteral("Gr\u00c3\u00b6\u00c3\u0178e der \u00c3\u0153bersicht:")}) {
    EXPECT_NE(shown, RenderLike(*label, wrong).convertToFormat(QImage::Format_RGB32)) << wrong.toStdString();
  }
  dialog->Destroy();
}
