// Switching menu items by name, and the menus with rights letters.

#include <gtest/gtest.h>

#include "library/shell/cg_menu.h"
#include "library/shell/menu_functions.h"
#include "library/shell/register.h"
#include "library/shell/x_menu.h"
#include "platform/data/hyper_label.h"
#include "platform/runtime/app_object.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;
namespace tl = tessaral;

namespace {

enum : int { kOpen = 1, kSave = 2, kHelp = 3, kExtra = 4, kOpenAgain = 5, kZero = 0 };

// OEFFNEN, SPEICHERN, HILFE, in a sub-menu EXTRA, a second OEFFNEN and an
// item with the command id 0.
std::shared_ptr<gui::MENU> TestMenu() {
  // Registration order is OEFFNEN, SPEICHERN, EXTRA (appended to the sub-menu before it is
  // attached), HILFE, OEFFNEN again, NULL. The ITEMS test relies on this order, and the tests that
  // look up a name rely on the first OEFFNEN being kOpen.
  auto menu = std::make_shared<gui::MENU>();
  menu->AppendItem(kOpen, data::HyperLabel("OEFFNEN", "&Öffnen"_a));
  menu->AppendItem(kSave, data::HyperLabel("SPEICHERN", "&Speichern"));
  auto sub = std::make_shared<gui::MENU>();
  sub->AppendItem(kExtra, data::HyperLabel("EXTRA", "E&xtra"));
  menu->AppendSubMenu(sub, "&Mehr");
  menu->AppendItem(kHelp, data::HyperLabel("HILFE", "&Hilfe"));
  menu->AppendItem(kOpenAgain, data::HyperLabel("OEFFNEN", "Nochmals öffnen"_a));
  menu->AppendItem(kZero, data::HyperLabel("NULL", "Null"));
  return menu;
}

// The enabled state of the items 1 to 5 and 0.
std::vector<bool> States(const gui::MENU& menu) {
  // The order is 1, 2, 3, 4, 5, 0 by command id, so HILFE comes before EXTRA even though EXTRA is
  // appended earlier; each Case::expected follows this order.
  return {menu.IsItemEnabled(kOpen), menu.IsItemEnabled(kSave), menu.IsItemEnabled(kHelp),
          menu.IsItemEnabled(kExtra), menu.IsItemEnabled(kOpenAgain), menu.IsItemEnabled(kZero)};
}

}  // namespace

TEST(MenuGetID, TheFirstRegisteredItemOfTheNameAndZeroForNone) {
  auto menu = TestMenu();
  // Both items are named OEFFNEN, but the lookup answers kOpen and never kOpenAgain.
  EXPECT_EQ(tl::MenuGetID(*menu, "OEFFNEN"), kOpen);
  EXPECT_EQ(tl::MenuGetID(*menu, "extra"), kExtra);  // in the sub-menu; names ignore case
  EXPECT_EQ(tl::MenuGetID(*menu, "FEHLT"), 0);
}

TEST(MenuEnableAll, ArgumentForms) {
  using Names = tl::MenuNames;
  struct Case {
    const char* what;
    bool startEnabled;
    bool enable;
    std::optional<Names> items;
    std::optional<Names> except;
    std::vector<bool> expected;  // items 1, 2, 3, 4, 5, 0
  };
  // Item 0 keeps its starting state in every case, whether all are switched on or off. In "listed
  // only", FEHLT matches no item and is skipped, and the second OEFFNEN stays enabled because only
  // the first item of a name is switched.
  const Case cases[] = {
      {"all off", true, false, std::nullopt, std::nullopt, {false, false, false, false, false, true}},
      {"all on", false, true, std::nullopt, std::nullopt, {true, true, true, true, true, false}},
      {"listed only", true, false, Names{"SPEICHERN", "EXTRA", "FEHLT"}, std::nullopt,
       {true, false, true, false, true, true}},
      {"a name finds the first item only", true, false, Names{"OEFFNEN"}, std::nullopt,
       {false, true, true, true, true, true}},
      {"an empty list switches nothing", true, false, Names{}, std::nullopt, {true, true, true, true, true, true}},
      {"with an item list the exceptions are not read", true, false, Names{"HILFE"}, Names{"HILFE"},
       {true, true, false, true, true, true}},
      {"all but the exceptions", true, false, std::nullopt, Names{"HILFE", "FEHLT"},
       {false, false, true, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto menu = TestMenu();
    // Every item is first set to the case's starting state, so the expectations do not depend on
    // the state a fresh MENU gives its items.
    for (int id : {kOpen, kSave, kHelp, kExtra, kOpenAgain, kZero}) {
      if (c.startEnabled) {
        menu->EnableItem(id);
      } else {
        menu->DisableItem(id);
      }
    }
    tl::MenuEnableAll(*menu, c.enable, c.items, c.except);
    EXPECT_EQ(States(*menu), c.expected);
  }
}

TEST(MenuEnableAll, ExceptedItemsKeepTheirStateAndAllOnEnablesAgain) {
  auto menu = TestMenu();
  menu->DisableItem(kHelp);
  tl::MenuEnableAll(*menu, false, std::nullopt, tl::MenuNames{"HILFE"});
  EXPECT_FALSE(menu->IsItemEnabled(kHelp));  // disabled before: stays so
  EXPECT_FALSE(menu->IsItemEnabled(kOpen));
  // With the defaults (enable, no item list, no exceptions) every item is switched on, so HILFE
  // comes back as well. Item 0 is still enabled only because nothing in this test disabled it.
  tl::MenuEnableAll(*menu);
  EXPECT_EQ(States(*menu), (std::vector<bool>{true, true, true, true, true, true}));
}

TEST(MenuIsCheckedAndEnabled, AskTheItemsStateByName) {
  auto menu = TestMenu();
  // Checked and enabled are independent flags: SPEICHERN is checked while disabled, and the
  // by-name queries report each flag on its own.
  menu->CheckItem(kSave);
  menu->DisableItem(kSave);
  menu->CheckItem(kExtra);
  EXPECT_TRUE(tl::MenuIsChecked(*menu, "SPEICHERN"));  // checked and greyed
  EXPECT_FALSE(tl::MenuIsEnabled(*menu, "SPEICHERN"));
  EXPECT_TRUE(tl::MenuIsChecked(*menu, "EXTRA"));  // checked and enabled
  EXPECT_TRUE(tl::MenuIsEnabled(*menu, "EXTRA"));
  EXPECT_FALSE(tl::MenuIsChecked(*menu, "OEFFNEN"));
  EXPECT_FALSE(tl::MenuIsEnabled(*menu, "FEHLT"));
  EXPECT_FALSE(tl::MenuIsChecked(*menu, "FEHLT"));
}

TEST(MenuItems, ByNameTheRegisteredRowsWithTheirHyperlabels) {
  // The shell classes are registered before the ITEMS property is read by name through get.
  tl::RegisterShellClasses();
  auto menu = TestMenu();
  const auto rows = menu->get("ITEMS");
  ASSERT_TRUE(rows && rows->IsArray());
  ASSERT_EQ(rows->AsArray()->size(), 6u);
  // Each row is an array of the command id and the item's HyperLabel. Index 2 is EXTRA because the
  // sub-menu item was registered before HILFE.
  const rt::Array& third = *(*rows->AsArray())[2].AsArray();
  EXPECT_EQ(third[0].AsInteger(), kExtra);
  auto label = std::dynamic_pointer_cast<platform::data::HyperLabel>(third[1].AsObject());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->NameSym(), rt::Symbol("EXTRA"));
  EXPECT_EQ(label->Caption(), "E&xtra");
}

TEST(xMenu, RightsLettersSplitOffTheNameDecideTheItemsState) {
  auto menu = std::make_shared<tl::xMenu>();
  menu->AppendItem(10, data::HyperLabel("FILEOPEN_AB", "&Öffnen"_a, "Eine Akte öffnen"_a, "Datei"));
  menu->AppendItem(11, data::HyperLabel("PLAIN", "Ohne"));
  menu->AppendItem(12, data::HyperLabel("ENDS_", "Leer"));
  menu->AppendItem(13, data::HyperLabel("A_B_C", "Zwei"));

  // Each name is split at its first underscore: "A_B_C" gives the name A and the letters "B_C".
  // "ENDS_" gives ENDS with no letters, and "PLAIN", which has no underscore, has no letters
  // either.
  ASSERT_EQ(menu->RightsItems().size(), 4u);
  EXPECT_EQ(menu->RightsItems()[0].name, rt::Symbol("FILEOPEN"));
  EXPECT_EQ(menu->RightsItems()[0].rights, "AB");
  EXPECT_EQ(menu->RightsItems()[3].rights, "B_C");
  // The menu knows the item under the shortened name, with its texts.
  EXPECT_EQ(tl::MenuGetID(*menu, "FILEOPEN"), 10);
  EXPECT_EQ(tl::MenuGetID(*menu, "FILEOPEN_AB"), 0);
  // The stored HyperLabel keeps the caption, description and help context but carries the
  // shortened name.
  EXPECT_EQ(*menu->GetHyperLabel(10), data::HyperLabel("FILEOPEN", "&Öffnen"_a, "Eine Akte öffnen"_a, "Datei"));

  struct Case {
    const char* name;
    std::string rights;
    bool enabled;
  };
  // An item is enabled when the given rights string is empty or shares at least one character with
  // the item's letters. For example, "XBZ" against "AB" shares B and enables the item, while "XY"
  // disables it. Letters without a match, as with PLAIN, ENDS or A against "A", disable the item.
  // Against "B_C", even "_" counts as a letter and matches.
  const Case cases[] = {
      {"FILEOPEN", "XBZ", true},  {"FILEOPEN", "XY", false}, {"FILEOPEN", "", true},
      {"FILEOPEN", "ab", false},  // letters compare with case
      {"PLAIN", "A", false},      {"PLAIN", "", true},      {"ENDS", "Z", false},
      {"A", "_", true},           {"A", "C", true},         {"A", "A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.rights);
    // The opposite state first, so that the call has to change it.
    const int id = tl::MenuGetID(*menu, c.name);
    if (c.enabled) {
      menu->DisableItem(id);
    } else {
      menu->EnableItem(id);
    }
    menu->EnabItem(c.name, c.rights);
    EXPECT_EQ(tl::MenuIsEnabled(*menu, c.name), c.enabled);
  }

  menu->EnabItem("FEHLT", "");  // no row: nothing happens
  menu->CheckItem("FILEOPEN");
  EXPECT_TRUE(menu->IsItemChecked(10));
  menu->UnCheckItem("FILEOPEN");
  EXPECT_FALSE(menu->IsItemChecked(10));
  menu->DisabItem("PLAIN");
  EXPECT_FALSE(menu->IsItemEnabled(11));
}

TEST(xMenu, TheFirstRowOfANameCountsAndSubMenuItemsRegisterThroughIt) {
  auto menu = std::make_shared<tl::xMenu>();
  auto sub = std::make_shared<gui::MENU>();
  menu->AppendSubMenu(sub, "&Mehr");
  sub->AppendItem(20, "Erstes");
  sub->AppendItem(21, "Zweites");
  // RegisterItem records a row for an item that lives in the sub-menu, so xMenu can switch it by
  // name. Both rows share the name TWICE: the first has the letters A, the second B.
  menu->RegisterItem(20, data::HyperLabel("TWICE_A", "Erstes"), sub.get());
  menu->RegisterItem(21, data::HyperLabel("TWICE_B", "Zweites"), sub.get());

  EXPECT_EQ(tl::MenuGetID(*menu, "TWICE"), 20);
  menu->EnabItem("TWICE", "B");  // the first row's letters: A
  EXPECT_FALSE(menu->IsItemEnabled(20));
  // Only the first row of a name is switched; item 21 keeps its earlier enabled state.
  EXPECT_TRUE(menu->IsItemEnabled(21));

  // By name: a missing rights string grants nothing.
  menu->send("ENABITEM", {rt::Value(rt::Symbol("TWICE")), rt::Value("A")});
  EXPECT_TRUE(menu->IsItemEnabled(20));
  menu->send("ENABITEM", {rt::Value(rt::Symbol("TWICE"))});
  EXPECT_FALSE(menu->IsItemEnabled(20));
  menu->send("CHECKITEM", {rt::Value(rt::Symbol("TWICE"))});
  // CHECKITEM accepts either a symbol, looked up through the rows, or an integer command id.
  menu->send("CHECKITEM", {rt::Value(21)});  // by command id, as the platform menu
  EXPECT_TRUE(menu->IsItemChecked(20));
  EXPECT_TRUE(menu->IsItemChecked(21));
}

// A menu class with its own DISABLEITEM: DisabItem goes through it, EnabItem
// does not.
class CountingXMenu : public tl::xMenu {
 public:
  // Records the id and then disables through MENU directly, so the recording happens only when a
  // call is dispatched to this class's DISABLEITEM.
  void DISABLEITEM(int id) {
    disabled.push_back(id);
    MENU::DisableItem(id);
  }
  static rt::ClassInfo& StaticClass() {
    // The class table inherits from xMenu's, so DISABLEITEM resolves to this override for calls
    // dispatched by name.
    static rt::ClassInfo info = rt::ClassTable("COUNTINGXMENU", &xMenu::StaticClass())
                                    .Def<rt::AnswersNil<&CountingXMenu::DISABLEITEM>>("DISABLEITEM");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }
  std::vector<int> disabled;
};

TEST(xMenu, DisabItemGoesThroughTheMenuClassesOwnDisableItem) {
  auto menu = std::make_shared<CountingXMenu>();
  menu->AppendItem(30, data::HyperLabel("EINS_X", "Eins"));
  menu->EnabItem("EINS", "Y");
  EXPECT_FALSE(menu->IsItemEnabled(30));
  // EnabItem disabled the item without passing through DISABLEITEM, so nothing was recorded.
  EXPECT_TRUE(menu->disabled.empty());
  menu->DisabItem("EINS");
  EXPECT_EQ(menu->disabled, std::vector<int>{30});
}

TEST(CGMenu, HoldsTheApplicationsRightsUntilAnotherRightsObjectReplacesThem) {
  tl::RegisterShellClasses();
  // The menu is created through the class registry by name, so RegisterShellClasses must run
  // before this call.
  auto menu = std::dynamic_pointer_cast<tl::CGMenu>(rt::ClassRegistry::Create("CGMENU"));
  ASSERT_NE(menu, nullptr);
  std::shared_ptr<tl::UserRights> own = menu->oUserRights();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->GetAccessString(), "{R}");  // the test's application object has no USERACCESS

  // The set call reports true even though a string is not a rights object and leaves the menu's
  // rights unchanged.
  EXPECT_TRUE(menu->set("OUSERRIGHTS", rt::Value("{S}")));
  EXPECT_EQ(menu->oUserRights(), own);  // not a rights object: ignored
  auto other = std::make_shared<tl::UserRights>(rt::Value("{S}"), rt::Value("1"));
  // SetUserRights answers the rights object it now holds, and the OUSERRIGHTS property reads back
  // that same object.
  EXPECT_EQ(menu->SetUserRights(rt::Value(other)), other);
  EXPECT_EQ(menu->get("OUSERRIGHTS")->AsObject(), other);
}
