#include "library/shell/register.h"

#include "library/shell/cg_menu.h"
#include "library/shell/menu_functions.h"
#include "library/shell/x_menu.h"
#include "library/util/user_rights.h"

namespace tessaral {

namespace rt = platform::runtime;

void RegisterShellClasses() {
  rt::ClassRegistry::Register("XMENU", [](rt::Args) { return std::make_shared<xMenu>(); });
  rt::ClassRegistry::Register("CGMENU", [](rt::Args) { return std::make_shared<CGMenu>(); });
  rt::ClassRegistry::Register(
      "USERRIGHTS", [](rt::Args a) { return std::make_shared<UserRights>(rt::Arg(a, 0), rt::Arg(a, 1)); });
  RegisterMenuMethods();
}

}  // namespace tessaral
