#pragma once
// The library's pictures as classes: creating an object of one of them
// loads its picture from the library's own resources (resources/lib/),
// never from the program's, also when the program has a picture of the
// same name. The pictures are drawn by tools/draw_pictures at build time.
//   ICOQV1, ICOQV2           the maker's logos         icons, 32 x 32, 16 colours
//   ICOINFORMATION           an information sign
//   ICOQUESTIONMARK          a question mark
//   ICOSTOP                  a stop sign
//   CURFLOSKEL               the phrase pointer         cursor, 32 x 32, 16 colours,
//                                                       hot spot at (15, 15)
//   CURLIVSORT               names a pointer the library does not carry: the
//                            object shows the arrow
//   BMPTOOLBAR               a strip of 132 tool-bar    bitmap, 2112 x 16,
//                            images of 16 x 16          16 colours

#include "platform/gui/picture.h"

namespace tessaral {

#define QV_LIBRARY_PICTURE(Name, Base)                                                 \
  class Name : public platform::gui::Base {                                           \
   public:                                                                            \
    Name();                                                                           \
    static platform::runtime::ClassInfo& StaticClass();                               \
    platform::runtime::ClassInfo& Class() const override { return StaticClass(); }    \
  };

QV_LIBRARY_PICTURE(ICOQV1, ICON)
QV_LIBRARY_PICTURE(ICOQV2, ICON)
QV_LIBRARY_PICTURE(ICOINFORMATION, ICON)
QV_LIBRARY_PICTURE(ICOQUESTIONMARK, ICON)
QV_LIBRARY_PICTURE(ICOSTOP, ICON)
QV_LIBRARY_PICTURE(CURFLOSKEL, POINTER)
QV_LIBRARY_PICTURE(CURLIVSORT, POINTER)
QV_LIBRARY_PICTURE(BMPTOOLBAR, BITMAP)

#undef QV_LIBRARY_PICTURE

// Registers the eight classes with the class registry (creation by name,
// without arguments).
void RegisterResourceClasses();

}  // namespace tessaral
