/*
 * Defines the library's picture classes. Each constructor loads the resource that has the class's
 * own name from the library's resources, and each class gets runtime class info chained to its
 * platform base. RegisterResourceClasses then makes the classes creatable by that same name, and
 * each call builds a new object.
 */
#include "library/dialogs/library_resources.h"

#include <memory>

namespace tessaral {

using platform::gui::ResourceId;

// #Name turns the class name into text, so the class name, the resource name and the class-info
// name are always the same word.
#define QV_LIBRARY_PICTURE(Name, Base)                                       \
  Name::Name() : platform::gui::Base(ResourceId::Library(#Name)) {}          \
  platform::runtime::ClassInfo& Name::StaticClass() {                         \
    static platform::runtime::ClassInfo info(#Name, &platform::gui::Base::StaticClass()); \
    return info;                                                             \
  }

QV_LIBRARY_PICTURE(ICOQV1, ICON)
QV_LIBRARY_PICTURE(ICOQV2, ICON)
QV_LIBRARY_PICTURE(ICOINFORMATION, ICON)
QV_LIBRARY_PICTURE(ICOQUESTIONMARK, ICON)
QV_LIBRARY_PICTURE(ICOSTOP, ICON)
QV_LIBRARY_PICTURE(CURFLOSKEL, POINTER)
QV_LIBRARY_PICTURE(CURLIVSORT, POINTER)
QV_LIBRARY_PICTURE(BMPTOOLBAR, BITMAP)

#undef QV_LIBRARY_PICTURE

void RegisterResourceClasses() {
  using platform::runtime::Args;
  using platform::runtime::ClassRegistry;
  // The creation arguments are ignored, so every picture is built without them.
  ClassRegistry::Register("ICOQV1", [](Args) { return std::make_shared<ICOQV1>(); });
  ClassRegistry::Register("ICOQV2", [](Args) { return std::make_shared<ICOQV2>(); });
  ClassRegistry::Register("ICOINFORMATION", [](Args) { return std::make_shared<ICOINFORMATION>(); });
  ClassRegistry::Register("ICOQUESTIONMARK", [](Args) { return std::make_shared<ICOQUESTIONMARK>(); });
  ClassRegistry::Register("ICOSTOP", [](Args) { return std::make_shared<ICOSTOP>(); });
  ClassRegistry::Register("CURFLOSKEL", [](Args) { return std::make_shared<CURFLOSKEL>(); });
  ClassRegistry::Register("CURLIVSORT", [](Args) { return std::make_shared<CURLIVSORT>(); });
  ClassRegistry::Register("BMPTOOLBAR", [](Args) { return std::make_shared<BMPTOOLBAR>(); });
}

}  // namespace tessaral
