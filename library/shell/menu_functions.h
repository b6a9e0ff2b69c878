#pragma once
// Switching a menu's items by their names: the items are those the menu
// registered (MENU::Items, registration order; a sub-menu's items count as
// the menu's), each with a command id and a hyperlabel whose name symbol is
// the item's name. Where two items bear one name, the first registered is
// meant. An item whose command id is 0 is never switched.

#include <optional>
#include <vector>

#include "platform/gui/menu.h"
#include "platform/runtime/symbol.h"

namespace tessaral {

using platform::gui::MENU;
using platform::runtime::Symbol;

using MenuNames = std::vector<Symbol>;

// Enables (`enable` true) or disables items:
// - with an item list (also an empty one): only the listed names; the
//   exception list is not read;
// - without one: every registered item but those named in the exception
//   list, which keep their state.
void MenuEnableAll(MENU& menu, bool enable = true, const std::optional<MenuNames>& items = std::nullopt,
                   const std::optional<MenuNames>& except = std::nullopt);

// The command id of the first registered item of that name; 0 when none.
int MenuGetID(const MENU& menu, Symbol name);

// The state of the item of that name, as the menu shows it: checked; enabled
// (not greyed). False for a name the menu does not hold.
bool MenuIsChecked(const MENU& menu, Symbol name);
bool MenuIsEnabled(const MENU& menu, Symbol name);

// Adds the property ITEMS to the platform's MENU class, for callers by name:
// an array of rows {command id, HYPERLABEL}, in registration order. The
// library's start calls it once; again changes nothing.
void RegisterMenuMethods();

}  // namespace tessaral
