#pragma once
// A menu that carries a user-rights object, for programs that switch their
// menus by the user's rights. It makes its own from the application
// object's rights when it is made; only another UserRights object replaces
// it.

#include <memory>

#include "library/util/user_rights.h"
#include "platform/gui/menu.h"

namespace tessaral {

class CGMenu : public platform::gui::MENU {
 public:
  CGMenu();

  static platform::runtime::ClassInfo& StaticClass();  // "CGMENU"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  std::shared_ptr<UserRights> oUserRights() const { return oUserRights_; }
  // Stores the value when it is a UserRights object; anything else leaves
  // the held one in place. Answers the object held afterwards.
  std::shared_ptr<UserRights> SetUserRights(const platform::runtime::Value& rights);

 private:
  std::shared_ptr<UserRights> oUserRights_;
};

}  // namespace tessaral
