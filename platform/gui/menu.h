#pragma once
// Menus. A MENU holds items with command ids, separators and sub-menus, and
// a hyperlabel per registered item id (its name, caption, description and
// help context). Items are found by id, also inside sub-menus; where an id
// stands more than once, every item with it changes.
//
// A menu command reaches a window as WM_COMMAND with the item's id and
// lParam 0, the event's `menu` naming the menu (event.h); the window's
// MenuCommand then calls its method of the item's name, when it has one.
// Before a menu of a window opens, the window gets WM_INITMENU (MenuInit).
//
// Item captions mark their mnemonic with "&"; a "\t" separates the text of
// the item's key, shown on the right ("&Öffnen\tStrg+O").
//
// ShowAsPopup opens the menu at a point of its owner window and waits for
// the user's choice; it goes through the popup presenter, which tests
// replace so that no test waits for a user.

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>

#include "platform/gui/geometry.h"
#include "platform/data/hyper_label.h"
#include "platform/runtime/object.h"

class QAction;
class QMenu;

namespace platform::gui {

class ACCELERATOR;
class TOOLBAR;
class Window;

class MENU : public runtime::Object {
 public:
  MENU();
  ~MENU() override;

  static runtime::ClassInfo& StaticClass();  // "MENU"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Building. An item with a hyperlabel registers it under the item's id
  // (RegisterItem, which a menu class may file its own way) and shows its
  // caption; its description is the item's status-bar help. A sub-menu that this menu already stands in is refused.
  void AppendItem(int id, const std::string& caption);
  void AppendItem(int id, const data::HyperLabel& label);
  void AppendSeparator();
  void AppendSubMenu(std::shared_ptr<MENU> menu, const std::string& caption);
  // Removes every item with the id; false when there was none.
  bool DeleteItem(int id);
  // The number of entries of this menu itself (items, separators and
  // sub-menus).
  int ItemCount() const;

  // The hyperlabel of an item id: RegisterItem files it, GetHyperLabel reads it
  // back (from this menu or, when it has none, from its sub-menus);
  // nullptr when the id has none.
  virtual void RegisterItem(int id, data::HyperLabel label);
  const data::HyperLabel* GetHyperLabel(int id) const;

  // The registered items, one row per RegisterItem (also of an id filed
  // before), in the order they were registered; a menu's rows include those
  // of its sub-menus, registered before or after they were appended.
  struct ItemRow {
    int id = 0;
    data::HyperLabel label;
  };
  const std::vector<ItemRow>& Items() const { return items_; }

  // Item states by id; false when the menu has no item with the id.
  bool EnableItem(int id);
  bool DisableItem(int id);
  bool CheckItem(int id);
  bool UncheckItem(int id);
  bool IsItemEnabled(int id) const;
  bool IsItemChecked(int id) const;
  bool HasItem(int id) const;
  std::string ItemCaption(int id) const;
  bool SetItemCaption(int id, const std::string& caption);

  // The sub-menus in the order they were appended.
  const std::vector<std::shared_ptr<MENU>>& SubMenus() const { return subMenus_; }

  // The keys of the menu's items (a window with this menu as its menu
  // answers them; see Window::SetAccelerator). Null when none is set.
  std::shared_ptr<ACCELERATOR> Accelerator() const { return accelerator_; }
  void SetAccelerator(std::shared_ptr<ACCELERATOR> accelerator) { accelerator_ = std::move(accelerator); }

  // The tool bar that comes with the menu (toolbar.h); null when none is
  // set. Enabling and disabling an item does the same to its buttons.
  std::shared_ptr<TOOLBAR> ToolBar() const { return toolBar_; }
  void SetToolBar(std::shared_ptr<TOOLBAR> toolBar) { toolBar_ = std::move(toolBar); }

  // The automatic-update pop-up: the top-level entry at this position
  // (counted from 0) to which a shell window showing the menu appends the
  // list of its open child windows; nullopt when there is none.
  std::optional<int> AutoUpdate() const { return autoUpdate_; }
  void SetAutoUpdate(int position) { autoUpdate_ = position; }

  // Opens the menu as a pop-up at a point of the owner's canvas (the
  // platform's coordinates: from the lower-left corner, y upwards; none: at
  // the mouse pointer) and returns the chosen item's id, 0 when the user
  // chose nothing. The owner gets WM_INITMENU before the menu opens and the
  // chosen item's command afterwards. Without an owner the id is only
  // returned.
  int ShowAsPopup(Window* owner, std::optional<Point> at = std::nullopt);
  // The same at a point of the screen (Qt's global coordinates).
  int ShowAsPopupAt(Window* owner, QPoint global);

  // Sends the command of an item to a window, as choosing it does; `high`
  // is the high word of wParam (0 menu, 1 accelerator).
  void SendCommand(Window* owner, int id, unsigned high = 0);

  // The Qt menu behind the object.
  QMenu* ToQMenu() const { return menu_; }
  // The item id of a Qt action of this menu (or of a sub-menu); 0 for a
  // separator or a foreign action.
  static int IdOf(const QAction* action);

 private:
  void ForEachItem(int id, const std::function<void(QAction*)>& fn) const;
  QAction* FirstItem(int id) const;

  QMenu* menu_;
  MENU* parent_ = nullptr;  // the menu this one was appended to
  std::vector<ItemRow> items_;
  std::vector<std::shared_ptr<MENU>> subMenus_;
  std::map<int, data::HyperLabel> labels_;
  std::shared_ptr<ACCELERATOR> accelerator_;
  std::shared_ptr<TOOLBAR> toolBar_;
  std::optional<int> autoUpdate_;
};

// Shows a pop-up menu and answers the chosen action (nullptr: nothing
// chosen).
class PopupMenuPresenter {
 public:
  virtual ~PopupMenuPresenter() = default;
  virtual QAction* Run(QMenu& menu, QPoint global) = 0;
};

// The installed presenter: Qt's own pop-up unless a test put another in
// place.
PopupMenuPresenter& GetPopupMenuPresenter();

class ScopedPopupMenuPresenter {
 public:
  explicit ScopedPopupMenuPresenter(PopupMenuPresenter& presenter);
  ~ScopedPopupMenuPresenter();
  ScopedPopupMenuPresenter(const ScopedPopupMenuPresenter&) = delete;
  ScopedPopupMenuPresenter& operator=(const ScopedPopupMenuPresenter&) = delete;

 private:
  PopupMenuPresenter* previous_;
};

// Runs QMenu::exec at the point (a modal wait for the user).
class QtPopupMenuPresenter : public PopupMenuPresenter {
 public:
  QAction* Run(QMenu& menu, QPoint global) override;
};

// Chooses items from a script of ids, in order (0: the user chose nothing),
// and records every pop-up. An id that the menu lacks, or an empty script,
// chooses nothing, so that an unexpected menu never blocks a test.
class ScriptedPopupMenuPresenter : public PopupMenuPresenter {
 public:
  struct Shown {
    QPoint global;
    std::vector<std::string> captions;  // the menu's own items, "&" kept
  };

  ScriptedPopupMenuPresenter() = default;
  ScriptedPopupMenuPresenter(std::initializer_list<int> ids) : script_(ids) {}

  void Choose(int id) { script_.push_back(id); }
  QAction* Run(QMenu& menu, QPoint global) override;
  const std::vector<Shown>& Menus() const { return shown_; }

 private:
  std::deque<int> script_;
  std::vector<Shown> shown_;
};

}  // namespace platform::gui
