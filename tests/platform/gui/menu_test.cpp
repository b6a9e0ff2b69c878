// Menus with hyperlabels, pop-ups, context menus and accelerators.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "platform/gui/accelerator.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/menu.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"

namespace data = platform::data;
namespace gui = platform::gui;
namespace rt = platform::runtime;

namespace {

enum : int { kOpen = 10, kSave = 11, kQuit = 12, kRecent = 20, kExtra = 30 };

// A menu of two levels with a hyperlabel per item.
std::shared_ptr<gui::MENU> FileMenu() {
  auto menu = std::make_shared<gui::MENU>();
  menu->AppendItem(kOpen, data::HyperLabel(rt::Symbol("ÖFFNEN"_a), "&Öffnen\tStrg+O"_a, "Eine Akte öffnen"_a, "Datei_Oeffnen"));
  menu->AppendItem(kSave, data::HyperLabel("SPEICHERN", "&Speichern", "Die Akte speichern"));
  menu->AppendSeparator();
  auto recent = std::make_shared<gui::MENU>();
  recent->AppendItem(kRecent, data::HyperLabel("ZULETZT", "Zuletzt geöffnet"_a));
  recent->AppendItem(kSave, "&Speichern unter");
  menu->AppendSubMenu(recent, "&Zuletzt");
  menu->AppendItem(kQuit, "&Beenden");
  return menu;
}

// The owner of the commands: SPEICHERN is a method of its class.
class Owner : public gui::DialogWindow {
 public:
  Owner() : DialogWindow(nullptr, gui::ResourceId::Library("QVTEST_WD"), false),
            edit(std::make_shared<gui::SingleLineEdit>(*this, 101)) {}

  void SPEICHERN() { ++saves; }
  static rt::ClassInfo& StaticClass() {
    static rt::ClassInfo info = rt::ClassTable("MENUOWNER", &DialogWindow::StaticClass())
                                    .Def<rt::AnswersNil<&Owner::SPEICHERN>>("SPEICHERN");
    return info;
  }
  rt::ClassInfo& Class() const override { return StaticClass(); }

  void MenuCommand(gui::Event& event) override {
    commands.push_back({event.CommandId(), event.NotifyCode()});
    menus.push_back(event.menu);
    DialogWindow::MenuCommand(event);
  }
  void MenuInit(gui::Event& event) override { inits.push_back(event.menu); }
  // Records every event; the close command is kept from closing.
  long Dispatch(gui::Event& event) override {
    events.push_back(event);
    if (event.message == gui::WM_SYSCOMMAND && event.wParam == gui::SC_CLOSE) return 1;
    return DialogWindow::Dispatch(event);
  }

  std::shared_ptr<gui::SingleLineEdit> edit;
  std::vector<std::pair<unsigned, unsigned>> commands;  // id, high word
  std::vector<gui::MENU*> menus;
  std::vector<gui::MENU*> inits;
  std::vector<gui::Event> events;
  int saves = 0;
};

std::shared_ptr<Owner> ShownOwner() {
  auto owner = std::make_shared<Owner>();
  owner->Show();
  QCoreApplication::processEvents();
  return owner;
}

}  // namespace

TEST(Menu, HyperlabelsAndItemStatesById) {
  auto menu = FileMenu();
  const data::HyperLabel* open = menu->GetHyperLabel(kOpen);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->Caption(), "&Öffnen\tStrg+O"_a);
  EXPECT_EQ(open->Description(), "Eine Akte öffnen"_a);
  EXPECT_EQ(open->HelpContext(), "Datei_Oeffnen");
  EXPECT_EQ(open->NameSym(), rt::Symbol("ÖFFNEN"_a));
  // Labels of sub-menu items are found from the top; ids without a label
  // have none.
  ASSERT_NE(menu->GetHyperLabel(kRecent), nullptr);
  EXPECT_EQ(menu->GetHyperLabel(kRecent)->Caption(), "Zuletzt geöffnet"_a);
  EXPECT_EQ(menu->GetHyperLabel(kQuit), nullptr);
  menu->RegisterItem(kQuit, data::HyperLabel("BEENDEN", "Ende"));
  EXPECT_EQ(menu->GetHyperLabel(kQuit)->Caption(), "Ende");
  EXPECT_EQ(menu->ItemCaption(kOpen), "&Öffnen\tStrg+O"_a);
  EXPECT_EQ(menu->ToQMenu()->actions()[0]->text(), QStringLiteral("&\u00d6ffnen\tStrg+O"));
  EXPECT_EQ(menu->ItemCount(), 5);

  // An id that stands twice changes everywhere.
  EXPECT_TRUE(menu->DisableItem(kSave));
  EXPECT_FALSE(menu->IsItemEnabled(kSave));
  EXPECT_FALSE(menu->SubMenus()[0]->IsItemEnabled(kSave));
  EXPECT_TRUE(menu->EnableItem(kSave));
  EXPECT_TRUE(menu->SubMenus()[0]->IsItemEnabled(kSave));
  EXPECT_TRUE(menu->CheckItem(kRecent));
  EXPECT_TRUE(menu->IsItemChecked(kRecent));
  EXPECT_TRUE(menu->UncheckItem(kRecent));
  EXPECT_FALSE(menu->IsItemChecked(kRecent));
  EXPECT_FALSE(menu->EnableItem(99));
  EXPECT_FALSE(menu->HasItem(99));
  EXPECT_TRUE(menu->SetItemCaption(kQuit, "&Ende"));
  EXPECT_EQ(menu->ItemCaption(kQuit), "&Ende");
  EXPECT_TRUE(menu->DeleteItem(kSave));
  EXPECT_FALSE(menu->HasItem(kSave));
  EXPECT_EQ(menu->ItemCount(), 4);
}

TEST(Menu, APopupDeliversTheChosenItemsCommandToItsOwner) {
  auto owner = ShownOwner();
  auto menu = FileMenu();
  gui::ScriptedPopupMenuPresenter popups{kSave, 0, kRecent};
  gui::ScopedPopupMenuPresenter scope(popups);

  // The owner hears of the menu first, then gets the command, which runs
  // its method of the item's name.
  EXPECT_EQ(menu->ShowAsPopup(owner.get(), gui::Point{10, 20}), kSave);
  EXPECT_EQ(owner->inits, (std::vector<gui::MENU*>{menu.get()}));
  EXPECT_EQ(owner->commands, (std::vector<std::pair<unsigned, unsigned>>{{kSave, 0}}));
  EXPECT_EQ(owner->menus, (std::vector<gui::MENU*>{menu.get()}));
  EXPECT_EQ(owner->saves, 1);
  // At the point of the owner's canvas (lower-left, y upwards).
  ASSERT_EQ(popups.Menus().size(), 1u);
  QWidget* canvas = owner->Canvas();
  EXPECT_EQ(popups.Menus()[0].global, canvas->mapToGlobal(QPoint(10, canvas->height() - 20)));
  EXPECT_EQ(popups.Menus()[0].captions,
            (std::vector<std::string>{"&Öffnen\tStrg+O"_a, "&Speichern", "&Zuletzt", "&Beenden"}));

  // Nothing chosen: no command.
  EXPECT_EQ(menu->ShowAsPopup(owner.get()), 0);
  EXPECT_EQ(owner->commands.size(), 1u);
  // An item of a sub-menu, whose name is no method of the owner.
  EXPECT_EQ(menu->ShowAsPopup(owner.get()), kRecent);
  EXPECT_EQ(owner->commands.back(), (std::pair<unsigned, unsigned>{kRecent, 0}));
  EXPECT_EQ(owner->saves, 1);
  // A disabled item cannot be chosen.
  menu->DisableItem(kOpen);
  popups.Choose(kOpen);
  EXPECT_EQ(menu->ShowAsPopup(owner.get()), 0);
  owner->Destroy();
}

TEST(Menu, QtsOwnPopupReturnsTheItemTheUserPicks) {
  auto owner = ShownOwner();
  auto menu = FileMenu();
  QMenu* qmenu = menu->ToQMenu();
  // The "user": once the pop-up is open, picks the second item with Enter.
  // Should it never open, the menu is closed so that the test cannot hang.
  int attempts = 0;
  std::function<void()> pick = [&] {
    if (!qmenu->isVisible()) {
      if (++attempts < 500) {
        QTimer::singleShot(0, pick);
      } else {
        qmenu->close();
      }
      return;
    }
    qmenu->setActiveAction(qmenu->actions()[1]);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(qmenu, &enter);
  };
  QTimer::singleShot(0, pick);
  EXPECT_EQ(menu->ShowAsPopup(owner.get(), gui::Point{5, 5}), kSave);
  EXPECT_EQ(owner->saves, 1);
  EXPECT_FALSE(qmenu->isVisible());
  owner->Destroy();
}

TEST(Menu, TheContextMenuOpensOverTheWindowWithItAsOwner) {
  auto owner = ShownOwner();
  gui::ScriptedPopupMenuPresenter popups{kSave};
  gui::ScopedPopupMenuPresenter scope(popups);
  QWidget* edit = owner->edit->Handle();
  QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(edit, &none);
  EXPECT_TRUE(popups.Menus().empty());  // no context menu: Qt's own handling
  if (QWidget* own = QApplication::activePopupWidget()) own->close();

  auto menu = FileMenu();
  owner->edit->SetContextMenu(menu);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 4), edit->mapToGlobal(QPoint(3, 4)));
  QApplication::sendEvent(edit, &event);
  ASSERT_EQ(popups.Menus().size(), 1u);
  EXPECT_EQ(popups.Menus()[0].global, edit->mapToGlobal(QPoint(3, 4)));
  // The command went to the edit, which has no method SPEICHERN; its owner
  // saw nothing.
  EXPECT_TRUE(owner->commands.empty());
  EXPECT_EQ(owner->saves, 0);
  owner->Destroy();
}

TEST(Accelerator, KeysSendTheirCommandToTheWindowThatHasThem) {
  auto owner = ShownOwner();
  auto keys = std::make_shared<gui::ACCELERATOR>();
  keys->AddAccelKey(kSave, 'S', gui::kModControl);
  keys->AddAccelKey(kOpen, gui::VK_F1 + 2);  // F3
  keys->AddAccelKey(kQuit, 'S', gui::kModControl);  // the same key takes the new id
  EXPECT_EQ(keys->Keys().size(), 2u);
  EXPECT_EQ(keys->CommandOf('S', gui::kModControl), kQuit);
  EXPECT_EQ(keys->CommandOf('S', 0), 0);
  keys->AddAccelKey(kSave, 'S', gui::kModControl);

  auto menu = FileMenu();
  menu->SetAccelerator(keys);
  owner->SetMenu(menu);
  EXPECT_EQ(owner->Accelerator(), keys);  // taken from the menu

  // Ctrl+S in the edit: the owner gets the command, the edit not the key.
  QWidget* edit = owner->edit->Handle();
  QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
  QApplication::sendEvent(edit, &ctrlS);
  EXPECT_EQ(owner->commands, (std::vector<std::pair<unsigned, unsigned>>{{kSave, gui::kAcceleratorCommand}}));
  EXPECT_EQ(owner->menus, (std::vector<gui::MENU*>{menu.get()}));
  EXPECT_EQ(owner->saves, 1);
  EXPECT_EQ(owner->edit->TextValue(), "Anna");

  // A plain S is typed.
  QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
  QApplication::sendEvent(edit, &s);
  EXPECT_EQ(owner->commands.size(), 1u);

  // Alt+F4 is the close command, unless the window's own table holds it;
  // then it is that command.
  const std::size_t events = owner->events.size();
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QApplication::sendEvent(edit, &altF4);
  EXPECT_EQ(owner->commands.size(), 1u);
  ASSERT_GT(owner->events.size(), events);
  EXPECT_EQ(owner->events.back().message, gui::WM_SYSCOMMAND);
  EXPECT_EQ(owner->events.back().wParam, gui::SC_CLOSE);
  keys->AddAccelKey(kQuit, gui::VK_F1 + 3, gui::kModAlt);
  QApplication::sendEvent(edit, &altF4);
  EXPECT_EQ(owner->commands.back(), (std::pair<unsigned, unsigned>{kQuit, gui::kAcceleratorCommand}));
  EXPECT_EQ(owner->menus.back(), menu.get());
  owner->Destroy();
}

TEST(Accelerator, TheKeyOfADisabledItemIsUsedUpWithoutACommand) {
  auto owner = ShownOwner();
  auto keys = std::make_shared<gui::ACCELERATOR>();
  keys->AddAccelKey(kSave, 'S', gui::kModControl);
  keys->AddAccelKey(kQuit, gui::VK_F1 + 3, gui::kModAlt);  // Alt+F4
  auto menu = FileMenu();
  menu->SetAccelerator(keys);
  owner->SetMenu(menu);
  menu->DisableItem(kSave);
  menu->DisableItem(kQuit);

  QWidget* edit = owner->edit->Handle();
  const std::size_t events = owner->events.size();
  QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, "\x13");
  QApplication::sendEvent(edit, &ctrlS);
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QApplication::sendEvent(edit, &altF4);
  EXPECT_TRUE(owner->commands.empty());
  EXPECT_EQ(owner->saves, 0);
  // Alt+F4 did not fall through to the close key.
  for (std::size_t i = events; i < owner->events.size(); ++i)
    EXPECT_FALSE(owner->events[i].message == gui::WM_SYSCOMMAND && owner->events[i].wParam == gui::SC_CLOSE);

  // Enabled again, both keys give their commands.
  menu->EnableItem(kSave);
  menu->EnableItem(kQuit);
  QApplication::sendEvent(edit, &ctrlS);
  QApplication::sendEvent(edit, &altF4);
  EXPECT_EQ(owner->commands, (std::vector<std::pair<unsigned, unsigned>>{{kSave, gui::kAcceleratorCommand},
                                                                          {kQuit, gui::kAcceleratorCommand}}));
  EXPECT_EQ(owner->saves, 1);
  owner->Destroy();
}

TEST(Menu, RegisteredItemsInTheOrderTheyWereRegisteredWithThoseOfSubMenus) {
  auto menu = std::make_shared<gui::MENU>();
  auto sub = std::make_shared<gui::MENU>();
  sub->AppendItem(kRecent, data::HyperLabel("ZULETZT"));  // before the sub-menu is appended
  menu->AppendItem(kOpen, data::HyperLabel("OEFFNEN"));
  menu->AppendSubMenu(sub, "&Zuletzt");
  sub->AppendItem(kExtra, data::HyperLabel("EXTRA"));  // after
  menu->RegisterItem(kOpen, data::HyperLabel("NOCHMAL"));  // a second row of one id
  menu->AppendItem(kQuit, "&Beenden");                    // no hyperlabel: not registered

  std::vector<std::pair<int, std::string>> rows;
  for (const auto& row : menu->Items()) rows.emplace_back(row.id, row.label.Name());
  EXPECT_EQ(rows, (std::vector<std::pair<int, std::string>>{
                      {kOpen, "OEFFNEN"}, {kRecent, "ZULETZT"}, {kExtra, "EXTRA"}, {kOpen, "NOCHMAL"}}));
  EXPECT_EQ(sub->Items().size(), 2u);

  // A menu cannot be put inside its own sub-menu.
  sub->AppendSubMenu(menu, "Kreis");
  EXPECT_TRUE(sub->SubMenus().empty());
}
