#pragma once
// The log window's level lamps: icons of 16 x 16 pixels with 16 colours,
// loaded from the library's own resources by their class's name.
//   icoRed     level 1, failure
//   icoYellow  level 2, warning or a search without result
//   icoGreen   level 3, success

#include "platform/gui/picture.h"

namespace tessaral {

#define QV_LOG_ICON(Name)                                                           \
  class Name : public platform::gui::ICON {                                        \
   public:                                                                         \
    Name();                                                                        \
    static platform::runtime::ClassInfo& StaticClass();                            \
    platform::runtime::ClassInfo& Class() const override { return StaticClass(); } \
  };

QV_LOG_ICON(icoRed)
QV_LOG_ICON(icoYellow)
QV_LOG_ICON(icoGreen)

#undef QV_LOG_ICON

}  // namespace tessaral
