#include "library/shell/menu_functions.h"

#include <algorithm>

#include "platform/data/hyper_label.h"

namespace tessaral {

namespace rt = platform::runtime;

namespace {

bool Named(const MenuNames& names, Symbol name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void Switch(MENU& menu, int id, bool enable) {
  if (id == 0) return;
  if (enable) {
    menu.EnableItem(id);
  } else {
    menu.DisableItem(id);
  }
}

}  // namespace

void MenuEnableAll(MENU& menu, bool enable, const std::optional<MenuNames>& items,
                   const std::optional<MenuNames>& except) {
  if (items) {
    for (Symbol name : *items) Switch(menu, MenuGetID(menu, name), enable);
    return;
  }
  const std::size_t count = menu.Items().size();
  for (std::size_t i = 0; i < count && i < menu.Items().size(); ++i) {
    const MENU::ItemRow& row = menu.Items()[i];
    if (except && Named(*except, row.label.NameSym())) continue;
    Switch(menu, row.id, enable);
  }
}

int MenuGetID(const MENU& menu, Symbol name) {
  for (const MENU::ItemRow& row : menu.Items())
    if (row.label.NameSym() == name) return row.id;
  return 0;
}

bool MenuIsChecked(const MENU& menu, Symbol name) {
  const int id = MenuGetID(menu, name);
  return id != 0 && menu.IsItemChecked(id);
}

bool MenuIsEnabled(const MENU& menu, Symbol name) {
  const int id = MenuGetID(menu, name);
  return id != 0 && menu.IsItemEnabled(id);
}

void RegisterMenuMethods() {
  MENU::StaticClass().AddAccess("ITEMS", [](rt::Object& self) {
    rt::Array rows;
    for (const MENU::ItemRow& row : static_cast<MENU&>(self).Items()) {
      auto label = std::make_shared<platform::data::HyperLabel>(row.label);
      rows.push_back(rt::Value(rt::Array{rt::Value(row.id), rt::Value(label)}));
    }
    return rt::Value(std::move(rows));
  });
}

}  // namespace tessaral
