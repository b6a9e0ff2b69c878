/*
 * Registers CGMenu with the runtime as CGMENU under MENU, exposing its user-rights object as the
 * property OUSERRIGHTS.
 */
#include "library/shell/cg_menu.h"
#include "platform/runtime/binding.h"

namespace tessaral {

namespace rt = platform::runtime;
using rt::Value;

// Starting with a fresh UserRights, and replacing it only by a non-null cast result, keeps the
// getter from ever answering null.
CGMenu::CGMenu() : oUserRights_(std::make_shared<UserRights>()) {}

rt::ClassInfo& CGMenu::StaticClass() {
  static rt::ClassInfo info = rt::ClassTable("CGMENU", &MENU::StaticClass())
                                  .Prop<&CGMenu::oUserRights, &CGMenu::SetUserRights>("OUSERRIGHTS");
  return info;
}

std::shared_ptr<UserRights> CGMenu::SetUserRights(const Value& rights) {
  if (auto given = std::dynamic_pointer_cast<UserRights>(rights.AsObject())) oUserRights_ = std::move(given);
  return oUserRights_;
}

}  // namespace tessaral
