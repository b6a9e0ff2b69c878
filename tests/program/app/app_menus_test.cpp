// The application's menus: items, command symbols and descriptions, the
// accelerators, the tool bar, the window list, and the context menu of the
// data windows' browsers.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <tuple>

#include "platform/gui/mdi_child.h"
#include "platform/gui/menu.h"
#include "platform/gui/qt_text.h"
#include "platform/gui/shell_window.h"
#include "platform/gui/toolbar.h"
#include "platform/runtime/binding.h"
#include "platform/runtime/text.h"
#include "program/app/app_menus.h"
#include "program/app/register.h"
#include "tests/program/app/app_fixture.h"

namespace {

using namespace qvtest_app;
namespace q = quorvell;
using gui::FromQString;

// One expected entry of a popup: the id its action carries, or 0 for a separator, whose other
// fields stay empty. It also holds the caption of the popup it belongs to, its own caption with
// any accelerator text after a tab, the command symbol of its hyper label, and its description.
struct ItemRow {
  int id;
  const char* popup;
  std::string caption;
  const char* symbol;
  std::string description;
};

// The items in menu order; id 0 a separator.
std::vector<ItemRow> ExpectedItems() {
  // The order is the contract: the test walks every popup's actions in sequence and takes the next
  // row for each one, so adding, dropping or moving an item shifts every later comparison. Only
  // the Datei and Hilfe items expect a description, and the others expect an empty one. The text
  // after a tab must agree with the keys checked in AcceleratorsAndToolBar: "\tALT+D" on Neu goes
  // with the key {27426, 'D', kModAlt}.
  return {{27426, "Datei", "Neu\tALT+D", "FILENEW", "Neue Forderungsdatei erstellen"},
          {27427, "Datei", "&Öffnen\tALT+O"_a, "FILEOPEN", "Öffnet eine Forderungsdatei"_a},
          {0, "Datei", "", "", ""},
          {27429, "Datei", "&Speichern\tALT+S", "PSHSAVE", "Forderungsdatei speichern"},
          {27430, "Datei", "Speichern &unter ...\tALT+U", "PSHSAVEAS", "Forderungsdatei speichern unter ..."},
          {0, "Datei", "", "", ""},
          {27432, "Datei", "&Ende\tALT+F4", "DATAWINDOWENDE", "Programmende"},
          {27434, "Datensatz", "Erster", "GOTOP", ""},
          {27435, "Datensatz", "Vorheriger", "SKIPPREVIOUS", ""},
          {27436, "Datensatz", "Nächster"_a, "SKIPNEXT", ""},
          {27437, "Datensatz", "Letzter", "GOBOTTOM", ""},
          {0, "Datensatz", "", "", ""},
          {27439, "Datensatz", "Neu", "PSHADD", ""},
          {27440, "Datensatz", "Löschen"_a, "PSHDELETE", ""},
          {27442, "Ansicht", "Formular", "ANSICHTFORMULAR", ""},
          {27443, "Ansicht", "Tabelle", "ANSICHTTABELLE", ""},
          {27445, "Konfiguration", "Basissinssätze"_a, "DATAWINDOWBZSATZ", ""},
          {27447, "Fenster", "Nebeneinander", "FENSTERNEBENEINANDER", ""},
          {27448, "Fenster", "Untereinander", "FENSTERUNTEREINANDER", ""},
          {0, "Fenster", "", "", ""},
          {27450, "Fenster", "Alle schließen"_a, "FENSTERSCHLIESSEN", ""},
          {27452, "Hilfe", "Hilfe", "HILFE", "Öffnet einen Hilfehinweis"_a},
          {27453, "Hilfe", "About", "DLGABOUT", "Öffnet das Aboutfenster"_a},
          {27454, "Hilfe", "Kontakt", "DLGKONTAKT", "Öffnet das Kontaktfenster"_a}};
}

// A window that records the commands it gets and answers PSHADD and
// FILENEW by name.
class CommandWindow : public gui::ShellWindow {
 public:
  // Recording by name lets a test tell a command the window answered with a method of the item's
  // symbol from one it only saw through MenuCommand.
  void PSHADD() { called.push_back("PSHADD"); }
  void FILENEW() { called.push_back("FILENEW"); }
  // Builds this class's table on top of the shell window's and registers the two methods under
  // their symbols. The tests rely on the base MenuCommand reaching them through the item's symbol,
  // so Alt+D ends in FILENEW and the context menu's "Neu" ends in PSHADD.
  static rt::ClassInfo& StaticClass() {
    // A function-local static, so the table is built on the first call and shared by every
    // CommandWindow.
    static rt::ClassInfo info = rt::ClassTable("COMMANDWINDOW", &ShellWindow::StaticClass())
                                    .Def<rt::AnswersNil<&CommandWindow::PSHADD>>("PSHADD")
                                    .Def<rt::AnswersNil<&CommandWindow::FILENEW>>("FILENEW");
    return info;
  }
  // Without this override, lookups on an instance would use the base shell's table and never find
  // PSHADD or FILENEW.
  rt::ClassInfo& Class() const override { return StaticClass(); }
  // Records the id and the sending menu before passing the event on. This way every command is
  // logged, including those the base answers with nothing. Calling the base last keeps the lookup
  // by symbol working.
  void MenuCommand(gui::Event& event) override {
    commands.push_back(event.CommandId());
    menus.push_back(event.menu);
    ShellWindow::MenuCommand(event);
  }
  // commands and menus grow together, one entry per MenuCommand. called grows only when one of the
  // two methods above ran.
  std::vector<unsigned> commands;
  std::vector<gui::MENU*> menus;
  std::vector<std::string> called;
};

TEST(AppMenus, PopupsItemsSymbolsAndDescriptions) {
  q::MENDATA menu;
  const QList<QAction*> top = menu.ToQMenu()->actions();
  // Each tuple holds a popup's id, its caption and its symbol. HILFE is the only symbol without
  // the leading underscore.
  const std::vector<std::tuple<int, std::string, const char*>> popups = {
      {27425, "Datei", "_DATEI"},       {27433, "Datensatz", "_DATENSATZ"}, {27441, "Ansicht", "_ANSICHT"},
      {27444, "Konfiguration", "_KONFIGURATION"}, {27446, "Fenster", "_FENSTER"}, {27451, "Hilfe", "HILFE"}};
  // Asserted rather than expected, so that the indexing into top below stays in range.
  ASSERT_EQ(top.size(), static_cast<qsizetype>(popups.size()));
  for (std::size_t i = 0; i < popups.size(); ++i) {
    const auto& [id, caption, symbol] = popups[i];
    // A non-null menu() marks the top action as opening a submenu. The second loop dereferences
    // popup->menu() on the strength of this.
    ASSERT_NE(top[static_cast<qsizetype>(i)]->menu(), nullptr) << caption;
    EXPECT_EQ(top[static_cast<qsizetype>(i)]->text().toStdString(), caption);
    // Popups have hyper labels looked up by id, just as items do.
    const platform::data::HyperLabel* label = menu.GetHyperLabel(id);
    ASSERT_NE(label, nullptr) << caption;
    EXPECT_EQ(label->NameSym(), rt::Symbol(symbol));
  }

  const std::vector<ItemRow> expected = ExpectedItems();
  // A single index across all popups into the flat table of ExpectedItems.
  std::size_t at = 0;
  for (QAction* popup : top) {
    for (QAction* action : popup->menu()->actions()) {
      // Stops the test before reading past the table when the menu has more actions than rows.
      ASSERT_LT(at, expected.size());
      const ItemRow& row = expected[at++];
      // Catches an item filed under the wrong popup even when its id matches.
      EXPECT_EQ(FromQString(popup->text()), row.popup);
      if (row.id == 0) {
        // at has already been incremented, so the message shows the 1-based row. For example, the
        // first separator in Datei reports 3.
        EXPECT_TRUE(action->isSeparator()) << at;
        continue;
      }
      // Every failure below carries the item's symbol, which is easier to find than an id.
      SCOPED_TRACE(row.symbol);
      EXPECT_EQ(gui::MENU::IdOf(action), row.id);
      EXPECT_EQ(menu.ItemCaption(row.id), row.caption);
      const platform::data::HyperLabel* label = menu.GetHyperLabel(row.id);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->NameSym(), rt::Symbol(row.symbol));
      EXPECT_EQ(label->Description(), row.description);
      // Every item starts enabled and unchecked.
      EXPECT_TRUE(menu.IsItemEnabled(row.id));
      EXPECT_FALSE(menu.IsItemChecked(row.id));
    }
  }
  // Together with the ASSERT_LT above, this proves the menu has exactly as many actions as the
  // table has rows.
  EXPECT_EQ(at, expected.size());
  EXPECT_EQ(menu.AutoUpdate(), std::optional<int>(4));
  // Number 1 picks the first popup when the menu is shown as a context menu. See
  // ContextMenuShowsOnePopupAndCommandsItsOwner for how the number picks a popup.
  EXPECT_EQ(menu.ContextMenuNo(), 1u);
}

TEST(AppMenus, AcceleratorsAndToolBar) {
  q::MENDATA menu;
  ASSERT_NE(menu.Accelerator(), nullptr);
  // The accelerator must be the menu's own subclass, not just any ACCELERATOR.
  EXPECT_NE(std::dynamic_pointer_cast<q::MENDATA_WD_ACCELERATOR>(menu.Accelerator()), nullptr);
  // Each key is an item id, a key and a modifier. VK_F1 + 3 is F4, which matches Ende's "ALT+F4"
  // caption.
  const std::vector<gui::ACCELERATOR::Key> keys = {{27426, 'D', gui::kModAlt},
                                                   {27427, 'O', gui::kModAlt},
                                                   {27429, 'S', gui::kModAlt},
                                                   {27430, 'U', gui::kModAlt},
                                                   {27432, gui::VK_F1 + 3, gui::kModAlt}};
  // The whole vector is compared, so the keys must appear in menu order. Separators and items
  // without accelerator text have no key.
  EXPECT_EQ(menu.Accelerator()->Keys(), keys);

  ASSERT_NE(menu.ToolBar(), nullptr);
  EXPECT_EQ(menu.ToolBar()->ButtonStyle(), 1);
  struct Button {
    int image, id;
    std::string tip;
  };
  // The row {0, 0, ""} is the gap between the two groups. The buttons reuse the ids of the four
  // moving items of Datensatz and the two items of Ansicht, so a click issues the same command as
  // the menu item.
  const std::vector<Button> buttons = {{129, 27434, "Erster Datensatz"},
                                       {127, 27435, "Vorheriger Datensatz"},
                                       {128, 27436, "Nächster Datensatz"_a},
                                       {130, 27437, "Letzter Datensatz"},
                                       {0, 0, ""},
                                       {132, 27442, "Umschalten auf Eingabemaske"},
                                       {131, 27443, "Umschalten auf Browser-Ansicht"}};
  const auto& items = menu.ToolBar()->Items();
  // Asserted, so that items[i] stays in range for every row of buttons.
  ASSERT_EQ(items.size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(items[i].image, buttons[i].image) << i;
    EXPECT_EQ(items[i].id, buttons[i].id) << i;
    EXPECT_EQ(items[i].tip, buttons[i].tip) << i;
  }
}

TEST(AppMenus, ShellCommandsComeFromMenuKeysAndToolBar) {
  auto shell = std::make_shared<CommandWindow>();
  auto menu = std::make_shared<q::MENDATA>();
  shell->SetMenu(menu);
  shell->Show();
  Pump();
  ASSERT_NE(shell->MenuBar(), nullptr);
  // The shell's menu bar shows the same six popups as the menu's own QMenu.
  EXPECT_EQ(shell->MenuBar()->actions().size(), 6);
  EXPECT_NE(shell->ShownToolBar(), nullptr);

  // Alt+D: the command of "Neu", which the shell answers by name.
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : shell->Handle();
  QKeyEvent altD(QEvent::KeyPress, Qt::Key_D, Qt::AltModifier);
  QApplication::sendEvent(target, &altD);
  // Alt+D maps to Neu's id, whose symbol FILENEW is a method of CommandWindow.
  EXPECT_EQ(shell->called, std::vector<std::string>{"FILENEW"});
  // "Erster" on the tool bar: a command the shell passes on (it has no
  // method of that name).
  EXPECT_TRUE(menu->ToolBar()->Click(q::IDM_MENDATA_WD_DATENSATZ_ERSTER_ID));
  // Both the key and the tool bar button reached MenuCommand in that order, and each was recorded
  // with its id.
  EXPECT_EQ(shell->commands,
            (std::vector<unsigned>{q::IDM_MENDATA_WD_DATEI_NEU_ID, q::IDM_MENDATA_WD_DATENSATZ_ERSTER_ID}));
  // A tool bar click arrives with the MENDATA itself as its menu, not with the tool bar.
  EXPECT_EQ(shell->menus.back(), menu.get());
  // Alt+F4 is the menu's "Ende", the question before the program ends.
  QKeyEvent altF4(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
  QApplication::sendEvent(target, &altF4);
  EXPECT_EQ(shell->commands.back(), static_cast<unsigned>(q::IDM_MENDATA_WD_DATEI_ENDE_ID));
  EXPECT_FALSE(shell->IsDestroyed());

  // "Fenster" lists the open children below "Alle schließen".
  auto child = std::make_shared<gui::MdiChildWindow>(shell.get());
  child->SetCaption("Forderungsdatei: C:\\A.DBF");
  child->Show();
  Pump();
  // Called after the child is shown, so that the Fenster popup is rebuilt from the children that
  // are now open.
  shell->RefreshWindowList();
  // Index 4 is the fifth popup, Fenster, counting from 0 in menu order. Its four own actions come
  // first (Nebeneinander, Untereinander, separator, Alle schließen), then a separator, then one
  // entry per child, so one child makes six.
  const QList<QAction*> windows = menu->SubMenus()[4]->ToQMenu()->actions();
  ASSERT_EQ(windows.size(), 6);
  EXPECT_EQ(FromQString(windows[3]->text()), "Alle schließen"_a);
  EXPECT_TRUE(windows[4]->isSeparator());
  // The child's entry is its caption behind a numbered mnemonic, "&1 " for the first child.
  EXPECT_EQ(FromQString(windows[5]->text()), "&1 Forderungsdatei: C:\\A.DBF");
  child->Destroy();
  shell->Destroy();
}

TEST(AppMenus, ContextMenuShowsOnePopupAndCommandsItsOwner) {
  // The presenter answers the pop-ups it is shown in turn: first with Neu's id, then with 0, which
  // means nothing was chosen. The scoped object installs it for this test only.
  gui::ScriptedPopupMenuPresenter presenter{q::IDM_MENDATA_WD_DATENSATZ_NEU_ID, 0};
  gui::ScopedPopupMenuPresenter scoped(presenter);
  auto owner = std::make_shared<CommandWindow>();
  auto menu = std::make_shared<q::MENDATA>();

  // The data windows set the number by name.
  EXPECT_TRUE(menu->set("CONTEXTMENUNO", rt::Value(2)));
  EXPECT_EQ(menu->ContextMenuNo(), 2u);
  // The position travels as an array of two numbers and reaches the presenter as a screen point.
  const rt::Value point = rt::Value(rt::Array{rt::Value(120), rt::Value(80)});
  EXPECT_TRUE(menu->send("SHOWASPOPUP", {rt::Value(owner), point}).AsLogical());
  ASSERT_EQ(presenter.Menus().size(), 1u);
  // Number 2 picks the second popup, Datensatz. It shows that popup's six items; its separator has
  // no caption.
  EXPECT_EQ(presenter.Menus()[0].captions,
            (std::vector<std::string>{"Erster", "Vorheriger", "Nächster"_a, "Letzter", "Neu", "Löschen"_a}));
  EXPECT_EQ(presenter.Menus()[0].global, QPoint(120, 80));  // a screen point
  // "Neu" was chosen: the owner gets the command and runs its PSHADD.
  EXPECT_EQ(owner->commands, std::vector<unsigned>{q::IDM_MENDATA_WD_DATENSATZ_NEU_ID});
  // The chosen id first reaches the owner's MenuCommand and is then answered by the method named
  // like its symbol.
  EXPECT_EQ(owner->called, std::vector<std::string>{"PSHADD"});
  EXPECT_EQ(owner->menus.back(), menu.get());

  // Nothing chosen: shown, no command.
  EXPECT_TRUE(menu->SHOWASPOPUP(owner.get()));
  EXPECT_EQ(owner->commands.size(), 1u);

  // No owner window, or a number without a pop-up: nothing shown.
  EXPECT_FALSE(menu->SHOWASPOPUP(nullptr));
  menu->CONTEXTMENUNO(7);
  EXPECT_FALSE(menu->SHOWASPOPUP(owner.get()));
  menu->CONTEXTMENUNO(0);
  EXPECT_FALSE(menu->SHOWASPOPUP(owner.get()));
  EXPECT_EQ(presenter.Menus().size(), 2u);
  // The menu bar is not affected by the number.
  menu->CONTEXTMENUNO(2);
  // The number only selects what SHOWASPOPUP shows. The menu's own QMenu keeps its six popups.
  EXPECT_EQ(menu->ToQMenu()->actions().size(), 6);
  owner->Destroy();
}

TEST(AppMenus, ShellMenuThatNothingCreatesAndCreationByName) {
  // The shell menu has just two top actions: Datei with an Ende item, and Hilfe as a command with
  // no submenu.
  q::MENSHELL_WD shellMenu;
  const QList<QAction*> top = shellMenu.ToQMenu()->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(FromQString(top[0]->text()), "&Datei");
  EXPECT_EQ(shellMenu.ItemCaption(q::IDM_MENSHELL_WD_DATEI_ENDE_ID), "&Ende\tAlt+F4");
  EXPECT_EQ(shellMenu.GetHyperLabel(q::IDM_MENSHELL_WD_DATEI_ENDE_ID)->NameSym(), rt::Symbol("DATEIENDE"));
  EXPECT_EQ(shellMenu.GetHyperLabel(q::IDM_MENSHELL_WD_DATEI_ENDE_ID)->Description(), "Ende der Applikation.");
  EXPECT_EQ(FromQString(top[1]->text()), "&Hilfe");
  EXPECT_EQ(top[1]->menu(), nullptr);
  EXPECT_EQ(shellMenu.GetHyperLabel(q::IDM_MENSHELL_WD_HILFE_ID)->NameSym(), rt::Symbol("_HILFE"));
  ASSERT_NE(shellMenu.Accelerator(), nullptr);
  // CommandOf resolves Alt+F4 to the Ende item's id.
  EXPECT_EQ(shellMenu.Accelerator()->CommandOf(gui::VK_F1 + 3, gui::kModAlt), q::IDM_MENSHELL_WD_DATEI_ENDE_ID);

  // Registration must come before ClassRegistry::Create can find these names. Each object it
  // creates reports the name it was created under.
  q::RegisterAppClasses();
  for (const char* name : {"MENDATA", "MENDATA_WD", "MENDATA_WD_ACCELERATOR", "MENSHELL_WD",
                           "MENSHELL_WD_ACCELERATOR"}) {
    const auto made = rt::ClassRegistry::Create(name);
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->ClassName(), rt::Symbol(name));
  }
}

}  // namespace
