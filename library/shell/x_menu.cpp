/*
 * Binds xMenu to the script run time and keeps its rights rows: the class table adds CHECKITEM,
 * UNCHECKITEM, DISABITEM and ENABITEM to MENU's methods. Each name-based call goes through Row,
 * which searches the rows RegisterItem recorded, so an item is found by name only after it was
 * registered here.
 */
#include "library/shell/x_menu.h"
#include "platform/runtime/binding.h"

namespace tessaral {

namespace rt = platform::runtime;
using rt::Args;
using rt::Value;

namespace {

// A name given by name: a symbol or a text.
std::optional<Symbol> NameArg(const Value& v) {
  if (v.IsSymbol()) return v.AsSymbol();
  if (v.IsString()) return Symbol(v.AsString());
  return std::nullopt;
}

}  // namespace

namespace {

// CHECKITEM and UNCHECKITEM take an item's name or its number.
void CheckItemByName(xMenu& m, const Value& item) {
  if (auto name = NameArg(item)) {
    m.CheckItem(*name);
  } else {
    m.MENU::CheckItem(static_cast<int>(item.AsInteger()));
  }
}
void UncheckItemByName(xMenu& m, const Value& item) {
  if (auto name = NameArg(item)) {
    m.UnCheckItem(*name);
  } else {
    m.UncheckItem(static_cast<int>(item.AsInteger()));
  }
}

// DISABITEM takes an item's name only.
void DisabItemByName(xMenu& m, const Value& item) {
  if (auto name = NameArg(item)) m.DisabItem(*name);
}

}  // namespace

rt::ClassInfo& xMenu::StaticClass() {
  // ENABITEM takes an item's name and a rights string; without the string
  // nothing is granted.
  // (Row is the class's own, so this adapter stays here.)
  auto enabItem = [](xMenu& m, Args a) {
    auto name = NameArg(rt::Arg(a, 0));
    // A missing name, or one that is neither symbol nor text, changes nothing and answers the menu
    // itself, as the other path does.
    if (!name) return m.Self();
    const Value& rights = rt::Arg(a, 1);
    if (rights.IsString()) {
      m.EnabItem(*name, rights.AsString());
    } else if (const RightsItem* row = m.Row(*name)) {
      m.MENU::DisableItem(row->id);
    }
    return m.Self();
  };
  static rt::ClassInfo info = rt::ClassTable("XMENU", &MENU::StaticClass())
                                  .Def<&CheckItemByName>("CHECKITEM")
                                  .Def<&UncheckItemByName>("UNCHECKITEM")
                                  .Def<&DisabItemByName>("DISABITEM")
                                  .Def<xMenu>("ENABITEM", enabItem);
  return info;
}

void xMenu::RegisterItem(int id, HyperLabel label) { RegisterItem(id, std::move(label), nullptr); }

void xMenu::RegisterItem(int id, HyperLabel label, MENU* parent) {
  const std::string& name = label.Name();
  // Without an underscore the row keeps the full name and empty rights; with one, FILE_A_B becomes
  // name FILE and rights A_B, the later underscore counting as a rights letter.
  RightsItem row{label.NameSym(), std::string(), id};
  if (const auto p = name.find('_'); p != std::string::npos) {
    row.name = Symbol(name.substr(0, p));
    row.rights = name.substr(p + 1);
    label = HyperLabel(row.name, label.Caption(), label.Description(), label.HelpContext());
  }
  aRightsItems.push_back(row);
  // A sub-menu gets the item itself, but the row stays in this menu, so the name lookups here
  // reach sub-menu items too.
  if (parent != nullptr && parent != this) {
    parent->RegisterItem(id, std::move(label));
  } else {
    MENU::RegisterItem(id, std::move(label));
  }
}

// The answer points into aRightsItems and is valid only until the next RegisterItem, whose
// push_back may move the rows.
const xMenu::RightsItem* xMenu::Row(Symbol name) const {
  for (const RightsItem& row : aRightsItems)
    if (row.name == name) return &row;
  return nullptr;
}

void xMenu::EnabItem(Symbol name, const std::string& rights) {
  const RightsItem* row = Row(name);
  if (row == nullptr) return;
  // Example: row rights AB with user rights XB enable through B; user rights ab disable, and a row
  // with no letters stays disabled for any non-empty user rights.
  bool granted = rights.empty();
  for (char letter : row->rights)
    if (rights.find(letter) != std::string::npos) granted = true;
  if (granted) {
    MENU::EnableItem(row->id);
  } else {
    MENU::DisableItem(row->id);
  }
}

void xMenu::DisabItem(Symbol name) {
  if (const RightsItem* row = Row(name)) send("DISABLEITEM", {Value(row->id)});
}

void xMenu::CheckItem(Symbol name) {
  if (const RightsItem* row = Row(name)) MENU::CheckItem(row->id);
}

void xMenu::UnCheckItem(Symbol name) {
  if (const RightsItem* row = Row(name)) MENU::UncheckItem(row->id);
}

}  // namespace tessaral
