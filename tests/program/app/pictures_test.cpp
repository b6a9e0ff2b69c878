// The program's pictures: every class loads its resource (names found
// regardless of case) in the size and depth it is drawn in, without any
// window, and is creatable by its class name.
#include "program/app/pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/resource.h"

namespace {

namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace q = quorvell;

// Pairs a class name, which the registry must know, with the size its loaded picture must report.
struct Expected {
  std::string className;
  gui::Dimension size;
};

std::vector<Expected> AllPictures() {
  std::vector<Expected> all = {{"ICOAPP", {32, 32}},     {"ICODTA", {32, 32}},     {"ICOPW", {32, 32}},
                               {"ICOBROWSE", {16, 16}},  {"ICOFORM", {16, 16}},    {"ICONOTIZ", {16, 16}},
                               {"ICOBITMAP", {16, 16}},  {"BMPQVLOGO1", {400, 400}}, {"BMPAPP", {400, 400}},
                               {"BMPSKALA", {200, 40}},  {"BMPHIDDEN", {28, 28}},  {"BMPLOCKED", {32, 32}},
                               {"BMPUNLOCKED", {32, 32}}};
  // Adds the sixteen frames BMPLIGHT1 to BMPLIGHT16, each 32 by 32.
  for (int frame = 1; frame <= 16; ++frame) all.push_back({"BMPLIGHT" + std::to_string(frame), {32, 32}});
  // Adds every button name in each of four states, e.g. BMPNEXT_N, BMPNEXT_F, BMPNEXT_P and
  // BMPNEXT_D, giving 12 times 4 = 48 entries of 28 by 28.
  for (const char* name : {"DEFAULT", "DEF", "DEL", "FIRST", "PREV", "NEXT", "LAST", "FORM", "PAGE", "SAVE", "SEEK",
                           "TABLE"})
    for (const char* state : {"_N", "_F", "_P", "_D"}) all.push_back({std::string("BMP") + name + state, {28, 28}});
  return all;
}

TEST(ProgramPictures, EveryClassLoadsItsPictureWithoutAnyWindow) {
  q::RegisterPictureClasses();
  const std::vector<Expected> all = AllPictures();
  // 13 single pictures, 16 frames and 48 button faces make 77, so a name dropped from or added to
  // the loops fails here before any picture is created.
  ASSERT_EQ(all.size(), 13u + 16u + 48u);
  for (const Expected& e : all) {
    SCOPED_TRACE(e.className);
    // Creation by name works only for classes that RegisterPictureClasses above has added to the
    // registry.
    const std::shared_ptr<rt::Object> object = rt::ClassRegistry::Create(rt::Symbol(e.className));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(object->ClassName().Name()), e.className);
    // The icon cast is tried first; an object that is neither icon nor bitmap is reported as a
    // failure, not skipped.
    if (auto icon = std::dynamic_pointer_cast<gui::ICON>(object)) {
      EXPECT_TRUE(icon->Loaded());
      EXPECT_EQ(icon->Size(), e.size);
    } else if (auto bitmap = std::dynamic_pointer_cast<gui::BITMAP>(object)) {
      ASSERT_TRUE(bitmap->Loaded());
      EXPECT_EQ(bitmap->Size(), e.size);
      // 16 colours, as drawn.
      const std::optional<QByteArray> bytes =
          gui::ReadResource(gui::ResourceKind::Bitmap, gui::ResourceId::Program(e.className));
      ASSERT_TRUE(bytes.has_value());
      // Reads the raw resource bytes rather than the loaded picture; the assertion's message names
      // byte 28 as bits per pixel, and 4 bits give the 16 colours.
      EXPECT_EQ(static_cast<int>((*bytes)[28]), 4) << "bits per pixel";
    } else {
      ADD_FAILURE() << "neither icon nor bitmap";
    }
  }
}

TEST(ProgramPictures, TheAboutPointerIsFoundUnderItsMixedCaseName) {
  q::CURABOUT pointer;
  EXPECT_TRUE(pointer.Loaded());
  EXPECT_EQ(pointer.HotSpot(), (gui::Point{0, 0}));
  EXPECT_TRUE(gui::FindResource(gui::ResourceKind::Cursor, gui::ResourceId::Program("curAbout")).has_value());
  EXPECT_FALSE(gui::FindResource(gui::ResourceKind::Cursor, gui::ResourceId::Library("curAbout")).has_value())
      << "the library's forms never see the program's pictures";
  // The tip of the arrow is black at the hot spot's corner.
  const QImage image = pointer.ToQCursor().pixmap().toImage();
  // The pixel is checked only when the cursor yields a non-null image; with a null image the check
  // is skipped, not failed.
  if (!image.isNull()) {
    EXPECT_EQ(qGray(image.pixel(1, 1)), 0);
  }
}

TEST(ProgramPictures, ButtonStatesDiffer) {
  // The pressed face is half-toned and the symbol greyed when disabled.
  const QImage normal = q::BMPNEXT_N().ToQImage();
  const QImage focused = q::BMPNEXT_F().ToQImage();
  const QImage pressed = q::BMPNEXT_P().ToQImage();
  const QImage disabled = q::BMPNEXT_D().ToQImage();
  // Each state is compared only with the normal face, so two non-normal states may still match
  // each other.
  EXPECT_NE(normal, focused);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(normal, disabled);
  EXPECT_NE(q::BMPNEXT_N().ToQImage(), q::BMPPREV_N().ToQImage());
  EXPECT_EQ(q::BMPDEFAULT_N().ToQImage(), q::BMPDEF_N().ToQImage()) << "both empty faces";
}

}  // namespace
