#pragma once
// A menu whose item names carry rights letters: an item registered under
// the name FILEOPEN_AB is known to the menu as FILEOPEN and bears the rights
// letters "AB" (everything behind the first underscore, further
// underscores included). EnabItem enables such an item for a user whose
// rights string holds at least one of its letters (compared with case) and
// disables it otherwise; an empty rights string enables every item. An item
// without rights letters is thus enabled only by an empty rights string.
//
// Items are registered through RegisterItem, also those of the menu's
// sub-menus (give the sub-menu as parent); the name lookups find the first
// row of a name. Rows are never removed.

#include <string>
#include <vector>

#include "platform/gui/menu.h"
#include "platform/runtime/symbol.h"

namespace tessaral {

using platform::data::HyperLabel;
using platform::gui::MENU;
using platform::runtime::Symbol;

class xMenu : public MENU {
 public:
  xMenu() = default;

  static platform::runtime::ClassInfo& StaticClass();  // "XMENU"
  platform::runtime::ClassInfo& Class() const override { return StaticClass(); }

  struct RightsItem {
    Symbol name;         // without the rights letters
    std::string rights;  // the letters behind the first underscore; may be empty
    int id = 0;
  };
  const std::vector<RightsItem>& RightsItems() const { return aRightsItems; }

  // Splits the rights letters off the label's name, records the row and
  // registers the item under the shortened name (with the label's caption,
  // description and help context) with this menu, or with `parent`, a
  // sub-menu of it, when one is given.
  void RegisterItem(int id, HyperLabel label) override;
  void RegisterItem(int id, HyperLabel label, MENU* parent);

  // By the item's name without rights letters; a name without a row does
  // nothing.
  void EnabItem(Symbol name, const std::string& rights);
  // Disables through the menu's DISABLEITEM by name, so that a menu class
  // with its own version is heard.
  void DisabItem(Symbol name);
  using MENU::CheckItem;
  void CheckItem(Symbol name);
  void UnCheckItem(Symbol name);

 private:
  const RightsItem* Row(Symbol name) const;

  std::vector<RightsItem> aRightsItems;
};

}  // namespace tessaral
