#pragma once
// The program's own pictures: one class per icon, bitmap and mouse pointer,
// each loading its resource from the program's pictures when created (the
// resources are drawn at build time, see tools/draw_app_pictures.cpp). A
// window hands the object to the platform as its icon, a tab image, a
// pointer or a picture to draw. Resource names are found regardless of
// case.

#include <algorithm>
#include <cstddef>

#include "platform/gui/picture.h"

namespace quorvell {

// A name given as a template argument.
template <std::size_t N>
struct PictureName {
  constexpr PictureName(const char (&name)[N]) { std::copy_n(name, N, text); }  // NOLINT
  char text[N];
};

// A picture class of the program: a platform icon, bitmap or pointer made
// from the named resource, under its own class name.
template <class Base, PictureName ClassName, PictureName Resource>
class ProgramPicture : public Base {
 public:
  ProgramPicture() : Base(platform::gui::ResourceId::Program(Resource.text)) {}

  static platform::runtime::ClassInfo& StaticClass() {
    static platform::runtime::ClassInfo info(ClassName.text, &Base::StaticClass());
    return info;
  }
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }
};

template <PictureName ClassName, PictureName Resource>
using ProgramIcon = ProgramPicture<platform::gui::ICON, ClassName, Resource>;
template <PictureName ClassName, PictureName Resource>
using ProgramBitmap = ProgramPicture<platform::gui::BITMAP, ClassName, Resource>;

// Icons: the application's (shell and data windows), two no window shows,
// and the four tab images of the data windows.
using ICOAPP = ProgramIcon<"ICOAPP", "ICOAPP">;
using ICODTA = ProgramIcon<"ICODTA", "ICODTA">;
using ICOPW = ProgramIcon<"ICOPW", "ICOPW">;
using ICOBROWSE = ProgramIcon<"ICOBROWSE", "ICOBROWSE">;
using ICOFORM = ProgramIcon<"ICOFORM", "ICOFORM">;
using ICONOTIZ = ProgramIcon<"ICONOTIZ", "ICONOTIZ">;
using ICOBITMAP = ProgramIcon<"ICOBITMAP", "ICOBITMAP">;

// The about box's pointer over its logo.
using CURABOUT = ProgramPicture<platform::gui::POINTER, "CURABOUT", "curAbout">;

// Single bitmaps: the logos, the frames of the warning light, and pictures
// no window creates.
using BMPQVLOGO1 = ProgramBitmap<"BMPQVLOGO1", "bmpQVLOGO1">;
using BMPAPP = ProgramBitmap<"BMPAPP", "bmpApp">;
using BMPLIGHT1 = ProgramBitmap<"BMPLIGHT1", "bmpLight1">;
using BMPLIGHT2 = ProgramBitmap<"BMPLIGHT2", "bmpLight2">;
using BMPLIGHT3 = ProgramBitmap<"BMPLIGHT3", "bmpLight3">;
using BMPLIGHT4 = ProgramBitmap<"BMPLIGHT4", "bmpLight4">;
using BMPLIGHT5 = ProgramBitmap<"BMPLIGHT5", "bmpLight5">;
using BMPLIGHT6 = ProgramBitmap<"BMPLIGHT6", "bmpLight6">;
using BMPLIGHT7 = ProgramBitmap<"BMPLIGHT7", "bmpLight7">;
using BMPLIGHT8 = ProgramBitmap<"BMPLIGHT8", "bmpLight8">;
using BMPLIGHT9 = ProgramBitmap<"BMPLIGHT9", "bmpLight9">;
using BMPLIGHT10 = ProgramBitmap<"BMPLIGHT10", "bmpLight10">;
using BMPLIGHT11 = ProgramBitmap<"BMPLIGHT11", "bmpLight11">;
using BMPLIGHT12 = ProgramBitmap<"BMPLIGHT12", "bmpLight12">;
using BMPLIGHT13 = ProgramBitmap<"BMPLIGHT13", "bmpLight13">;
using BMPLIGHT14 = ProgramBitmap<"BMPLIGHT14", "bmpLight14">;
using BMPLIGHT15 = ProgramBitmap<"BMPLIGHT15", "bmpLight15">;
using BMPLIGHT16 = ProgramBitmap<"BMPLIGHT16", "bmpLight16">;
using BMPSKALA = ProgramBitmap<"BMPSKALA", "bmpSkala">;
using BMPHIDDEN = ProgramBitmap<"BMPHIDDEN", "bmpHidden">;
using BMPLOCKED = ProgramBitmap<"BMPLOCKED", "bmpLocked">;
using BMPUNLOCKED = ProgramBitmap<"BMPUNLOCKED", "bmpUnlocked">;

// Button images in four states: N normal, F focused, P pressed, D disabled.
#define QV_BUTTON_IMAGES(NAME, Stem)                                  \
  using BMP##NAME##_N = ProgramBitmap<"BMP" #NAME "_N", Stem "_N">; \
  using BMP##NAME##_F = ProgramBitmap<"BMP" #NAME "_F", Stem "_F">; \
  using BMP##NAME##_P = ProgramBitmap<"BMP" #NAME "_P", Stem "_P">; \
  using BMP##NAME##_D = ProgramBitmap<"BMP" #NAME "_D", Stem "_D">;
QV_BUTTON_IMAGES(DEFAULT, "bmpDefault")
QV_BUTTON_IMAGES(DEF, "bmpDef")
QV_BUTTON_IMAGES(DEL, "bmpDel")
QV_BUTTON_IMAGES(FIRST, "bmpFirst")
QV_BUTTON_IMAGES(PREV, "bmpPrev")
QV_BUTTON_IMAGES(NEXT, "bmpNext")
QV_BUTTON_IMAGES(LAST, "bmpLast")
QV_BUTTON_IMAGES(FORM, "bmpForm")
QV_BUTTON_IMAGES(PAGE, "bmpPage")
QV_BUTTON_IMAGES(SAVE, "bmpSave")
QV_BUTTON_IMAGES(SEEK, "bmpSeek")
QV_BUTTON_IMAGES(TABLE, "bmpTable")
#undef QV_BUTTON_IMAGES

// Makes every picture class creatable by its class name, without
// arguments.
void RegisterPictureClasses();

}  // namespace quorvell
