#pragma once
// Tool bars. A TOOLBAR is a row of buttons, each showing one of the tool
// bar's built-in images (by number) and issuing the command of a menu item
// (by its id), with a tip; separators stand between groups. A menu carries
// its tool bar (MENU::SetToolBar); the window that shows the menu shows the
// tool bar with it, and a click sends the item's command to that window as
// choosing the item does (WM_COMMAND with the id, `menu` naming the menu).
// Enabling or disabling a menu item does the same to the buttons with its
// id.
//
// Built-in images: 127 previous record, 128 next record, 129 first record,
// 130 last record, 131 table view, 132 form view; any other number shows an
// empty button face.

#include <functional>
#include <string>
#include <vector>

#include <QMetaObject>
#include <QPixmap>
#include <QPointer>

#include "platform/runtime/object.h"

class QToolBar;

namespace platform::gui {

class TOOLBAR : public runtime::Object {
 public:
  struct Item {
    int image = 0;  // 0 for a separator
    int id = 0;     // the menu item's id; 0 for a separator
    std::string tip;
    bool Separator() const { return id == 0; }
  };

  TOOLBAR() = default;
  ~TOOLBAR() override;

  static runtime::ClassInfo& StaticClass();  // "TOOLBAR"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // The look of the buttons: 1 images only (the only style the system
  // uses); other values are kept and shown the same way.
  int ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(int style) { buttonStyle_ = style; }

  // Appends a button with the built-in image, the command id (not 0) and
  // the tip.
  void AppendItem(int image, int id, const std::string& tip = {});
  void AppendSeparator();
  const std::vector<Item>& Items() const { return items_; }

  // The buttons with the id; false when there is none.
  bool EnableItem(int id);
  bool DisableItem(int id);
  // False for an id without a button.
  bool IsItemEnabled(int id) const;

  // Receives the commands of the buttons; set by the window that shows the
  // tool bar.
  void SetCommandHandler(std::function<void(int id)> handler) { handler_ = std::move(handler); }
  // Clicks the first enabled button with the id as the user would; false
  // when there is none.
  bool Click(int id);

  // The Qt tool bar, made on first use; a window that shows it takes it in.
  QToolBar* ToQToolBar();

 private:
  int buttonStyle_ = 1;
  std::vector<Item> items_;
  std::vector<int> disabled_;
  std::function<void(int id)> handler_;
  QPointer<QToolBar> bar_;
  QMetaObject::Connection connection_;
};

// A built-in image of the tool bar, 16 x 16.
QPixmap ToolbarImage(int number);

}  // namespace platform::gui
