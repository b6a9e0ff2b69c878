/*
 * Registers the SUBWINDOW class under dtaAbstract's class info and, after the base focus handling,
 * shows the focused control's description through ShowControlDescription.
 */
#include "library/shell/sub_window.h"

#include "library/shell/control_description.h"

namespace tessaral {

namespace rt = platform::runtime;

subWindow::subWindow(rt::Object* owner, const platform::gui::ResourceId& form, rt::Value extra)
    : dtaAbstract(owner, form, std::move(extra)) {}

rt::ClassInfo& subWindow::StaticClass() {
  static rt::ClassInfo info("SUBWINDOW", &dtaAbstract::StaticClass());
  return info;
}

void subWindow::EditFocusChange(Event& event) {
  dtaAbstract::EditFocusChange(event);
  ShowControlDescription(*this, event);
}

}  // namespace tessaral
