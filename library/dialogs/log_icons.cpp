/*
 * Defines the three log lamp icon classes. Each constructor loads the library resource named like
 * its class, with runtime info chained to the platform icon class.
 */
#include "library/dialogs/log_icons.h"

namespace tessaral {

#define QV_LOG_ICON(Name)                                                                           \
  Name::Name() : platform::gui::ICON(platform::gui::ResourceId::Library(#Name)) {}                  \
  platform::runtime::ClassInfo& Name::StaticClass() {                                                \
    static platform::runtime::ClassInfo info(#Name, &platform::gui::ICON::StaticClass());            \
    return info;                                                                                     \
  }

QV_LOG_ICON(icoRed)
QV_LOG_ICON(icoYellow)
QV_LOG_ICON(icoGreen)

#undef QV_LOG_ICON

}  // namespace tessaral
