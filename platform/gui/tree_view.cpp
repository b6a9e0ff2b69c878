#include "platform/gui/tree_view.h"

#include <QTreeWidget>

#include "platform/gui/image_list.h"
#include "platform/gui/qt_text.h"
#include "platform/runtime/binding.h"

namespace platform::gui {
namespace {

bool IsTopLevel(runtime::Symbol parent) { return parent.IsEmpty() || parent == runtime::Symbol("ROOT"); }

}  // namespace

// -------------------------------------------------------------- TreeViewItem

TreeViewItem::TreeViewItem(runtime::Symbol name, std::string text, runtime::Value value, int image, int selectedImage)
    : name_(name), text_(std::move(text)), value_(std::move(value)), image_(image), selectedImage_(selectedImage) {}

runtime::ClassInfo& TreeViewItem::StaticClass() {
  using I = TreeViewItem;
  static runtime::ClassInfo info = runtime::ClassTable("TREEVIEWITEM", &Object::StaticClass())
                                       .Prop<&I::NameSym>("NAMESYM")
                                       .Prop<&I::TextValue, &I::SetTextValue>("TEXTVALUE")
                                       .Prop<&I::Value, &I::SetValue>("VALUE")
                                       .Prop<&I::FirstChild>("FIRSTCHILD")
                                       .Prop<&I::NextSibling>("NEXTSIBLING")
                                       .Def<runtime::AnswersNil<&I::Expand>>("EXPAND")
                                       .Def<runtime::AnswersNil<&I::Collapse>>("COLLAPSE");
  return info;
}

void TreeViewItem::SetTextValue(std::string text) {
  text_ = std::move(text);
  if (tree_ != nullptr) tree_->Show(*this);
}

void TreeViewItem::SetImageIndex(int image) {
  image_ = image;
  if (tree_ != nullptr) tree_->Show(*this);
}

void TreeViewItem::SetSelectedImageIndex(int image) {
  selectedImage_ = image;
  if (tree_ != nullptr) tree_->Show(*this);
}

void TreeViewItem::Expand() {
  expanded_ = true;
  if (node_ != nullptr) node_->setExpanded(true);
}

void TreeViewItem::Collapse() {
  expanded_ = false;
  if (node_ != nullptr) node_->setExpanded(false);
}

std::shared_ptr<TreeViewItem> TreeViewItem::FirstChild() const {
  if (tree_ == nullptr || node_ == nullptr || node_->childCount() == 0) return nullptr;
  return tree_->ItemOf(node_->child(0));
}

std::shared_ptr<TreeViewItem> TreeViewItem::NextSibling() const {
  if (tree_ == nullptr || node_ == nullptr) return nullptr;
  QTreeWidgetItem* parent = node_->parent();
  if (parent != nullptr) {
    const int index = parent->indexOfChild(node_);
    return index + 1 < parent->childCount() ? tree_->ItemOf(parent->child(index + 1)) : nullptr;
  }
  const int index = tree_->view_->indexOfTopLevelItem(node_);
  return index + 1 < tree_->view_->topLevelItemCount() ? tree_->ItemOf(tree_->view_->topLevelItem(index + 1)) : nullptr;
}

std::shared_ptr<TreeViewItem> TreeViewItem::Parent() const {
  if (tree_ == nullptr || node_ == nullptr) return nullptr;
  return tree_->ItemOf(node_->parent());
}

// ------------------------------------------------------------------ TreeView

TreeView::TreeView(Window& owner, int id) : Control(owner, id) { Init(); }

TreeView::TreeView(Window& owner, int id, Point origin, Dimension size, StyleBits style)
    : Control(owner, id, origin, size, "SysTreeView32", std::string(), style) {
  Init();
}

TreeView::~TreeView() {
  for (const auto& connection : connections_) QObject::disconnect(connection);
  for (auto& [name, item] : items_) {
    item->tree_ = nullptr;
    item->node_ = nullptr;
  }
}

void TreeView::Init() {
  view_ = WidgetAs<QTreeWidget>("Baumansicht");
  view_->setColumnCount(1);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  Watch(view_->viewport());
  const auto notify = [this](int code) {
    NotifyOwnerWindow(WM_NOTIFY, MakeWParam(static_cast<unsigned>(ControlID()), 0), code);
  };
  connections_.push_back(QObject::connect(
      view_, &QTreeWidget::currentItemChanged, view_, [this, notify](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
        // The selection follows the current item, as in the window system's
        // tree; the two items show their pictures for the new state.
        if (current != nullptr && !current->isSelected()) current->setSelected(true);
        if (auto item = ItemOf(previous)) Show(*item);
        if (auto item = ItemOf(current)) Show(*item);
        notify(TVN_SELCHANGED);
      }));
  connections_.push_back(QObject::connect(view_, &QTreeWidget::itemDoubleClicked, view_, [notify] { notify(NM_DBLCLK); }));
  connections_.push_back(QObject::connect(view_, &QTreeWidget::itemExpanded, view_, [this](QTreeWidgetItem* node) {
    if (auto item = ItemOf(node)) item->expanded_ = true;
  }));
  connections_.push_back(QObject::connect(view_, &QTreeWidget::itemCollapsed, view_, [this](QTreeWidgetItem* node) {
    if (auto item = ItemOf(node)) item->expanded_ = false;
  }));
}

namespace {

// SETITEMATTRIBUTES answers false for anything but an item.
bool SetItemByName(TreeView& t, const TreeViewItem* item) { return item != nullptr && t.SetItemAttributes(*item); }

}  // namespace

runtime::ClassInfo& TreeView::StaticClass() {
  static runtime::ClassInfo info = runtime::ClassTable("TREEVIEW", &Control::StaticClass())
                                       .Def<&TreeView::GetRootItem>("GETROOTITEM")
                                       .Def<&TreeView::GetSelectedItem>("GETSELECTEDITEM")
                                       .Def<&TreeView::GetParentItem>("GETPARENTITEM")
                                       .Def<&TreeView::GetNextVisibleItem>("GETNEXTVISIBLEITEM")
                                       .Def<&SetItemByName>("SETITEMATTRIBUTES");
  return info;
}

std::shared_ptr<TreeViewItem> TreeView::ItemOf(const QTreeWidgetItem* node) const {
  if (node == nullptr) return nullptr;
  auto it = nodes_.find(node);
  return it == nodes_.end() ? nullptr : it->second;
}

void TreeView::Show(TreeViewItem& item) const {
  if (item.node_ == nullptr) return;
  item.node_->setText(0, ToQString(item.text_));
  const int image = item.node_->isSelected() && item.selectedImage_ > 0 ? item.selectedImage_ : item.image_;
  item.node_->setIcon(0, images_ ? images_->Image(image) : QIcon());
}

bool TreeView::AddItem(runtime::Symbol parent, std::shared_ptr<TreeViewItem> item) {
  if (!item || item->tree_ != nullptr || items_.count(item->NameSym()) != 0) return false;
  QTreeWidgetItem* node = nullptr;
  if (IsTopLevel(parent)) {
    node = new QTreeWidgetItem(view_);
  } else {
    auto it = items_.find(parent);
    if (it == items_.end()) return false;
    node = new QTreeWidgetItem(it->second->node_);
  }
  item->tree_ = this;
  item->node_ = node;
  items_[item->NameSym()] = item;
  nodes_[node] = item;
  Show(*item);
  node->setExpanded(item->expanded_);
  return true;
}

void TreeView::Forget(QTreeWidgetItem* node) {
  for (int i = 0; i < node->childCount(); ++i) Forget(node->child(i));
  auto it = nodes_.find(node);
  if (it == nodes_.end()) return;
  std::shared_ptr<TreeViewItem> item = it->second;
  item->tree_ = nullptr;
  item->node_ = nullptr;
  items_.erase(item->NameSym());
  nodes_.erase(it);
}

bool TreeView::DeleteItem(runtime::Symbol name) {
  auto it = items_.find(name);
  if (it == items_.end()) return false;
  QTreeWidgetItem* node = it->second->node_;
  Forget(node);
  delete node;
  return true;
}

void TreeView::DeleteAll() {
  for (auto& [name, item] : items_) {
    item->tree_ = nullptr;
    item->node_ = nullptr;
  }
  items_.clear();
  nodes_.clear();
  view_->clear();
}

std::shared_ptr<TreeViewItem> TreeView::GetItem(runtime::Symbol name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

std::shared_ptr<TreeViewItem> TreeView::GetRootItem() const {
  return view_->topLevelItemCount() > 0 ? ItemOf(view_->topLevelItem(0)) : nullptr;
}

std::shared_ptr<TreeViewItem> TreeView::GetSelectedItem() const {
  QTreeWidgetItem* current = view_->currentItem();
  return current != nullptr && current->isSelected() ? ItemOf(current) : nullptr;
}

std::shared_ptr<TreeViewItem> TreeView::GetParentItem(runtime::Symbol name) const {
  auto item = GetItem(name);
  return item ? item->Parent() : nullptr;
}

std::shared_ptr<TreeViewItem> TreeView::GetFirstChildItem(runtime::Symbol name) const {
  auto item = GetItem(name);
  return item ? item->FirstChild() : nullptr;
}

std::shared_ptr<TreeViewItem> TreeView::GetNextSiblingItem(runtime::Symbol name) const {
  auto item = GetItem(name);
  return item ? item->NextSibling() : nullptr;
}

std::shared_ptr<TreeViewItem> TreeView::GetNextVisibleItem(runtime::Symbol name) const {
  auto item = GetItem(name);
  return item ? ItemOf(view_->itemBelow(item->node_)) : nullptr;
}

bool TreeView::SelectItem(runtime::Symbol name) {
  if (name.IsEmpty()) {
    view_->setCurrentItem(nullptr);
    view_->clearSelection();
    return true;
  }
  auto item = GetItem(name);
  if (!item) return false;
  view_->setCurrentItem(item->node_);
  return true;
}

bool TreeView::Expand(runtime::Symbol name) {
  auto item = GetItem(name);
  if (!item) return false;
  item->Expand();
  return true;
}

bool TreeView::Collapse(runtime::Symbol name) {
  auto item = GetItem(name);
  if (!item) return false;
  item->Collapse();
  return true;
}

bool TreeView::SetItemAttributes(const TreeViewItem& item) {
  if (item.tree_ != this || item.node_ == nullptr) return false;
  Show(const_cast<TreeViewItem&>(item));
  item.node_->setExpanded(item.expanded_);
  return true;
}

void TreeView::SetImageList(std::shared_ptr<ImageList> images) {
  images_ = std::move(images);
  if (images_) view_->setIconSize(QSize(images_->ImageSize().width, images_->ImageSize().height));
  for (auto& [node, item] : nodes_) Show(*item);
}

}  // namespace platform::gui
