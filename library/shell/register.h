#pragma once
// Makes the shell layer's classes that are created by name known to the
// class registry: the menus XMENU and CGMENU (no arguments) and the
// user-rights object USERRIGHTS {access, rights}; and adds the property
// ITEMS to the platform's MENU (menu_functions.h). The program calls it once
// at start-up; calling it again changes nothing.

namespace tessaral {

void RegisterShellClasses();

}  // namespace tessaral
