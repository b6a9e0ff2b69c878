#include "program/app/pictures.h"

namespace quorvell {

namespace {

template <class... Pictures>
void Register() {
  (platform::runtime::ClassRegistry::Register(Pictures::StaticClass().Name(),
                                              [](platform::runtime::Args) { return std::make_shared<Pictures>(); }),
   ...);
}

#define QV_BUTTON_IMAGES(NAME) BMP##NAME##_N, BMP##NAME##_F, BMP##NAME##_P, BMP##NAME##_D

}  // namespace

void RegisterPictureClasses() {
  Register<ICOAPP, ICODTA, ICOPW, ICOBROWSE, ICOFORM, ICONOTIZ, ICOBITMAP, CURABOUT, BMPQVLOGO1, BMPAPP, BMPLIGHT1,
           BMPLIGHT2, BMPLIGHT3, BMPLIGHT4, BMPLIGHT5, BMPLIGHT6, BMPLIGHT7, BMPLIGHT8, BMPLIGHT9, BMPLIGHT10,
           BMPLIGHT11, BMPLIGHT12, BMPLIGHT13, BMPLIGHT14, BMPLIGHT15, BMPLIGHT16, BMPSKALA, BMPHIDDEN, BMPLOCKED,
           BMPUNLOCKED, QV_BUTTON_IMAGES(DEFAULT), QV_BUTTON_IMAGES(DEF), QV_BUTTON_IMAGES(DEL),
           QV_BUTTON_IMAGES(FIRST), QV_BUTTON_IMAGES(PREV), QV_BUTTON_IMAGES(NEXT), QV_BUTTON_IMAGES(LAST),
           QV_BUTTON_IMAGES(FORM), QV_BUTTON_IMAGES(PAGE), QV_BUTTON_IMAGES(SAVE), QV_BUTTON_IMAGES(SEEK),
           QV_BUTTON_IMAGES(TABLE)>();
}

#undef QV_BUTTON_IMAGES

}  // namespace quorvell
