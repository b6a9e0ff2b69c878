#pragma once
// Tree views: items named by symbols (unique in their tree), each with a
// text, a value for the code, pictures from the tree's image list (by number
// from 1; 0 none) and children. An item added to a tree belongs to it until
// it is deleted: changes to the item show at once, and the item follows
// what the user does (expanding, collapsing). Items are added under the name
// of their parent; the empty symbol or ROOT adds them at the top level.
//
// The owner window hears of a new selection, by the user or by code,
// through WM_NOTIFY TVN_SELCHANGED (TreeViewSelectionChanged), and of a
// double click through NM_DBLCLK (TreeViewMouseButtonDoubleClick).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMetaObject>

#include "platform/gui/control.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace platform::gui {

class ImageList;
class TreeView;

class TreeViewItem : public runtime::Object {
 public:
  TreeViewItem(runtime::Symbol name, std::string text, runtime::Value value = {}, int image = 0,
               int selectedImage = 0);

  static runtime::ClassInfo& StaticClass();  // "TREEVIEWITEM"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  runtime::Symbol NameSym() const { return name_; }
  const std::string& TextValue() const { return text_; }
  void SetTextValue(std::string text);
  const runtime::Value& Value() const { return value_; }
  void SetValue(runtime::Value value) { value_ = std::move(value); }
  int ImageIndex() const { return image_; }
  void SetImageIndex(int image);
  int SelectedImageIndex() const { return selectedImage_; }
  void SetSelectedImageIndex(int image);

  bool Expanded() const { return expanded_; }
  void Expand();
  void Collapse();

  // The tree the item belongs to; null for an item not (or no longer) in
  // one. The relatives are null when there are none.
  TreeView* TreeViewControl() const { return tree_; }
  std::shared_ptr<TreeViewItem> FirstChild() const;
  std::shared_ptr<TreeViewItem> NextSibling() const;
  std::shared_ptr<TreeViewItem> Parent() const;

 private:
  friend class TreeView;
  runtime::Symbol name_;
  std::string text_;
  runtime::Value value_;
  int image_;
  int selectedImage_;
  bool expanded_ = false;
  TreeView* tree_ = nullptr;
  QTreeWidgetItem* node_ = nullptr;
};

class TreeView : public Control {
 public:
  TreeView(Window& owner, int id);
  TreeView(Window& owner, int id, Point origin, Dimension size,
           StyleBits style = WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
  ~TreeView() override;

  static runtime::ClassInfo& StaticClass();  // "TREEVIEW"
  runtime::ClassInfo& Class() const override { return StaticClass(); }

  // Adds the item as the last child of the parent (see above). False when
  // the parent is missing, the name is taken or the item is in a tree.
  bool AddItem(runtime::Symbol parent, std::shared_ptr<TreeViewItem> item);
  // Deletes the item and everything below it; false when there is none.
  bool DeleteItem(runtime::Symbol name);
  void DeleteAll();
  int ItemCount() const { return static_cast<int>(items_.size()); }

  std::shared_ptr<TreeViewItem> GetItem(runtime::Symbol name) const;
  // The first item of the top level.
  std::shared_ptr<TreeViewItem> GetRootItem() const;
  std::shared_ptr<TreeViewItem> GetSelectedItem() const;
  std::shared_ptr<TreeViewItem> GetParentItem(runtime::Symbol name) const;
  std::shared_ptr<TreeViewItem> GetFirstChildItem(runtime::Symbol name) const;
  std::shared_ptr<TreeViewItem> GetNextSiblingItem(runtime::Symbol name) const;
  // The next item shown below it (children of expanded items count).
  std::shared_ptr<TreeViewItem> GetNextVisibleItem(runtime::Symbol name) const;

  // Selects the item (the empty symbol: none); false when there is none.
  bool SelectItem(runtime::Symbol name);
  bool Expand(runtime::Symbol name);
  bool Collapse(runtime::Symbol name);
  // Shows the item's text, pictures and expansion again; false for an item
  // of another tree or none.
  bool SetItemAttributes(const TreeViewItem& item);

  std::shared_ptr<ImageList> GetImageList() const { return images_; }
  void SetImageList(std::shared_ptr<ImageList> images);

 private:
  friend class TreeViewItem;
  void Init();
  std::shared_ptr<TreeViewItem> ItemOf(const QTreeWidgetItem* node) const;
  void Show(TreeViewItem& item) const;
  void Forget(QTreeWidgetItem* node);

  QTreeWidget* view_;
  std::vector<QMetaObject::Connection> connections_;
  std::map<runtime::Symbol, std::shared_ptr<TreeViewItem>> items_;
  std::map<const QTreeWidgetItem*, std::shared_ptr<TreeViewItem>> nodes_;
  std::shared_ptr<ImageList> images_;
};

}  // namespace platform::gui
